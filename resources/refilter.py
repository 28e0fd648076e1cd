#!/usr/bin/python3
"""Rewrites an 8-bit RGB PNG so that every row uses the None, Sub or Up filter.

The tuner decodes its picture at every start. Paeth and Average rows compress a little
better but cost several times more to undo than Sub and Up, which are a single add per byte;
for this flat artwork the file grows by a few kilobytes and decoding gets much cheaper.
Usage: refilter.py IN.png OUT.png (started by render.sh, with python/ on PYTHONPATH)
"""
import sys

from harness import png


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


def main(src, dst):
    picture = png.Png(src)
    if picture.depth != 8 or picture.colour != 2 or picture.interlace != 0:
        sys.exit("refilter.py: expected an 8-bit RGB non-interlaced PNG")
    png.write(dst, picture.width, picture.height, refilter(picture.rows(), 3), memory_level=9)


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
