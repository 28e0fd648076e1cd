#!/usr/bin/python3
"""Rewrites an 8-bit RGB PNG so that every row uses the None, Sub or Up filter.

The tuner decodes its picture at every start. Paeth and Average rows compress a little
better but cost several times more to undo than Sub and Up, which are a single add per byte;
for this flat artwork the file grows by a few kilobytes and decoding gets much cheaper.
Usage: refilter.py IN.png OUT.png
"""
import struct
import sys
import zlib

from check_picture import read_png, unfilter


def refilter(rows, bpp):
    out, prev = bytearray(), bytearray(len(rows[0]))
    for row in rows:
        candidates = [
            (0, row),
            (1, bytes((row[i] - (row[i - bpp] if i >= bpp else 0)) & 255 for i in range(len(row)))),
            (2, bytes((row[i] - prev[i]) & 255 for i in range(len(row)))),
        ]
        # The usual heuristic: the smallest sum of bytes taken as signed values.
        kind, data = min(candidates, key=lambda c: sum(v if v < 128 else 256 - v for v in c[1]))
        out.append(kind)
        out += data
        prev = row
    return bytes(out)


def chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))


def main(src, dst):
    data, _, ihdr, idat = read_png(src)
    width, height, depth, colour, _, _, interlace = ihdr
    if depth != 8 or colour != 2 or interlace != 0:
        sys.exit("refilter.py: expected an 8-bit RGB non-interlaced PNG")
    rows = unfilter(zlib.decompress(idat), width, height, 3)
    compressor = zlib.compressobj(9, zlib.DEFLATED, 15, 9)
    body = compressor.compress(refilter(rows, 3)) + compressor.flush()
    with open(dst, "wb") as out:
        out.write(data[:8] + chunk(b"IHDR", struct.pack(">IIBBBBB", *ihdr)) + chunk(b"IDAT", body)
                  + chunk(b"IEND", b""))


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
