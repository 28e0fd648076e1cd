#!/usr/bin/python3
"""Rewrites an 8-bit RGB PNG with every row unfiltered, compressed at zlib's fastest level.

The tuner decodes its picture at every start. For this flat artwork, unfiltered rows and
zlib's quick matching give longer matches and fewer symbols, which inflate in well under the
time of the smallest file's (bench row "Decode the built-in picture"), and leave no filter to
undo; the file grows by about a quarter.
Usage: refilter.py IN.png OUT.png (started by render.sh, with python/ on PYTHONPATH)
"""
import sys

from harness import png


def unfiltered(rows):
    out = bytearray()
    for row in rows:
        out.append(0)
        out += row
    return bytes(out)


def main(src, dst):
    picture = png.Png(src)
    if picture.depth != 8 or picture.colour != 2 or picture.interlace != 0:
        sys.exit("refilter.py: expected an 8-bit RGB non-interlaced PNG")
    png.write(dst, picture.width, picture.height, unfiltered(picture.rows()), level=1, memory_level=9)


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
