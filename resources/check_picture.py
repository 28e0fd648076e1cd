#!/usr/bin/python3
"""Checks the rendered picture and icon against every fact the program relies on.

Usage: check_picture.py [--scale N] BACKGROUND.png ICON.png; exits 1 when any check fails.
With --scale, BACKGROUND.png is the render for N times the density: every length is N times
the 1x one, and the squares' colours are the same. Started by render.sh, which puts the
harness's PNG reader (python/) on PYTHONPATH.
"""
import sys

from harness import png

ORANGE = (255, 168, 0)
BLUE = (1, 7, 145)
SIZE = 28
SQUARES = (("G", 43, 275), ("D", 132, 275), ("A", 219, 275), ("E", 307, 275))
# Each render's largest size: the 1x picture is decoded at every start, the others only on
# screens of their density.
MAX_BYTES = {1: 150 * 1024, 2: 450 * 1024}
failures = []


def fail(message):
    failures.append(message)


def main():
    args = sys.argv[1:]
    scale = 1
    if args[:1] == ["--scale"]:
        scale, args = int(args[1]), args[2:]
    background, icon = args
    size = SIZE * scale
    squares = [(letter, x * scale, y * scale) for letter, x, y in SQUARES]
    picture = png.Png(background)
    data, chunks = picture.data, picture.chunks
    width, height, depth, colour, interlace = (picture.width, picture.height, picture.depth, picture.colour,
                                               picture.interlace)
    print("%s: %d x %d, bit depth %d, colour type %d, interlace %d, %d bytes, chunks %s"
          % (background.rsplit("/", 1)[-1], width, height, depth, colour, interlace, len(data), " ".join(chunks)))
    if (width, height, depth, colour, interlace) != (729 * scale, 346 * scale, 8, 2, 0):
        raise SystemExit("FAIL: the picture must be %d x %d, 8-bit RGB (colour type 2), not interlaced"
                         % (729 * scale, 346 * scale))
    if len(data) > MAX_BYTES[scale]:
        fail("the picture is %d bytes, over %d KiB" % (len(data), MAX_BYTES[scale] // 1024))
    extra = [c for c in chunks if c not in ("IHDR", "IDAT", "IEND")]
    if extra:
        fail("background.png carries extra chunks: %s" % " ".join(extra))

    rows = picture.rows()


    def pixel(x, y):
        r = rows[y]
        return (r[3 * x], r[3 * x + 1], r[3 * x + 2])


    def on_orange_blue_line(p):
        # An anti-aliased letter edge is a mix of the two colours; anything else is a stray mark.
        t = (ORANGE[1] - p[1]) / (ORANGE[1] - BLUE[1])
        mix = [o + (b - o) * t for o, b in zip(ORANGE, BLUE)]
        return -0.02 <= t <= 1.02 and max(abs(m - v) for m, v in zip(mix, p)) <= 4

    inside = {"orange": 0, "blue": 0}
    for letter, x0, y0 in squares:
        blue, stray, ink = 0, [], []
        for y in range(y0, y0 + size):
            for x in range(x0, x0 + size):
                p = pixel(x, y)
                if p == ORANGE:
                    inside["orange"] += 1
                    continue
                ink.append((x, y))
                if p == BLUE:
                    blue += 1
                elif not on_orange_blue_line(p):
                    stray.append((x, y, p))
        inside["blue"] += blue
        if stray:
            fail("square %s: %d pixels are neither orange nor letter, first at %s" % (letter, len(stray), stray[0]))
        if blue < 20 * scale * scale:
            fail("square %s: only %d pixels of the exact letter colour" % (letter, blue))
        if not ink:
            fail("square %s: no letter" % letter)
            continue
        left, right = min(x for x, _ in ink), max(x for x, _ in ink)
        top, bottom = min(y for _, y in ink), max(y for _, y in ink)
        dx = (left + right) / 2 - (x0 + (size - 1) / 2)
        dy = (top + bottom) / 2 - (y0 + (size - 1) / 2)
        tall = bottom - top + 1
        print("square %s at (%d, %d): %d letter pixels, %d exactly (1,7,145), letter box x %d..%d y %d..%d "
              "(%d px tall, off centre by %+.1f, %+.1f)" % (letter, x0, y0, len(ink), blue, left, right, top, bottom,
                                                            tall, dx, dy))
        if abs(dx) > 1.5 * scale or abs(dy) > 1.5 * scale:
            fail("square %s: letter is off centre by (%.1f, %.1f)" % (letter, dx, dy))
        if not 17 * scale <= tall <= 21 * scale:
            fail("square %s: letter is %d px tall" % (letter, tall))
        # The shadow: a grey strip just outside the right and lower edges.
        shadow = [pixel(x0 + size, y) for y in range(y0 + 3 * scale, y0 + size)] + \
                 [pixel(x, y0 + size) for x in range(x0 + 3 * scale, x0 + size)]
        if any(max(p) - min(p) > 6 or max(p) > 200 for p in shadow):
            fail("square %s: no grey shadow on the right and lower edges" % letter)

    # The program tells the squares by colour, so neither colour may appear anywhere else.
    total = {"orange": 0, "blue": 0}
    for y in range(height):
        r = rows[y]
        for x in range(width):
            p = (r[3 * x], r[3 * x + 1], r[3 * x + 2])
            if p == ORANGE:
                total["orange"] += 1
            elif p == BLUE:
                total["blue"] += 1
    print("exact orange pixels: %d in squares, %d in picture; exact letter blue: %d in squares, %d in picture"
          % (inside["orange"], total["orange"], inside["blue"], total["blue"]))
    if total != inside:
        fail("the button colours appear outside the four squares")

    # The band behind the title is black at its corners.
    for x, y in ((0, 0), (width - 1, 0), (0, 100 * scale), (400 * scale, 100 * scale)):
        if pixel(x, y) != (0, 0, 0):
            fail("title band is not black at (%d, %d): %s" % (x, y, pixel(x, y)))

    icon_picture = png.Png(icon)
    print("violin-tuner.png: %d x %d, bit depth %d, colour type %d, %d bytes"
          % (icon_picture.width, icon_picture.height, icon_picture.depth, icon_picture.colour, len(icon_picture.data)))
    if (icon_picture.width, icon_picture.height) != (256, 256):
        fail("violin-tuner.png must be 256 x 256")

    for message in failures:
        print("FAIL: " + message)
    if failures:
        sys.exit(1)
    print("all checks passed")


if __name__ == "__main__":
    main()
