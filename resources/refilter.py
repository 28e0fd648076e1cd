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


def chunks(data):
    pos = 8
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        yield kind, data[pos + 8:pos + 8 + length]
        pos += 12 + length


def unfilter(raw, width, height, bpp):
    stride = width * bpp
    rows, prev = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        row = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = row[i - bpp] if i >= bpp else 0
            b = prev[i]
            c = prev[i - bpp] if i >= bpp else 0
            if kind == 1:
                row[i] = (row[i] + a) & 255
            elif kind == 2:
                row[i] = (row[i] + b) & 255
            elif kind == 3:
                row[i] = (row[i] + ((a + b) >> 1)) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                row[i] = (row[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(row)
        prev = row
    return rows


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
    data = open(src, "rb").read()
    parts = dict()
    idat = b""
    for kind, body in chunks(data):
        if kind == b"IDAT":
            idat += body
        else:
            parts.setdefault(kind, body)
    width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", parts[b"IHDR"])
    if depth != 8 or colour != 2 or interlace != 0:
        sys.exit("refilter.py: expected an 8-bit RGB non-interlaced PNG")
    rows = unfilter(zlib.decompress(idat), width, height, 3)
    compressor = zlib.compressobj(9, zlib.DEFLATED, 15, 9)
    body = compressor.compress(refilter(rows, 3)) + compressor.flush()
    with open(dst, "wb") as out:
        out.write(data[:8] + chunk(b"IHDR", parts[b"IHDR"]) + chunk(b"IDAT", body) + chunk(b"IEND", b""))


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
