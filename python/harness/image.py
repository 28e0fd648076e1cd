"""Pictures read from the screen or from PNG files, and how they differ."""

from . import png


def _mask_shift(mask):
    shift = 0
    while mask and not mask & 1:
        mask >>= 1
        shift += 1
    return shift


class Image:
    """An RGB picture: width, height and a bytes object of width*height*3."""

    def __init__(self, width, height, rgb):
        assert len(rgb) == width * height * 3
        self.width = width
        self.height = height
        self.rgb = rgb

    @classmethod
    def from_xdata(cls, raw, width, height, stride, masks, byte_order):
        rs, gs, bs = (_mask_shift(m) for m in masks)
        if (rs, gs, bs) == (16, 8, 0) and byte_order == 0:
            # Fast path for the usual little-endian BGRX layout.
            out = bytearray(width * height * 3)
            for y in range(height):
                row = raw[y * stride:y * stride + width * 4]
                line = bytearray(width * 3)
                line[0::3] = row[2::4]
                line[1::3] = row[1::4]
                line[2::3] = row[0::4]
                out[y * width * 3:(y + 1) * width * 3] = line
            return cls(width, height, bytes(out))
        out = bytearray()
        order = "little" if byte_order == 0 else "big"
        for y in range(height):
            for x in range(width):
                v = int.from_bytes(raw[y * stride + x * 4:y * stride + x * 4 + 4], order)
                out += bytes(((v & masks[0]) >> rs, (v & masks[1]) >> gs, (v & masks[2]) >> bs))
        return cls(width, height, bytes(out))

    def pixel(self, x, y):
        i = (y * self.width + x) * 3
        return tuple(self.rgb[i:i + 3])

    def crop(self, x, y, width, height):
        out = bytearray()
        for row in range(y, y + height):
            start = (row * self.width + x) * 3
            out += self.rgb[start:start + width * 3]
        return Image(width, height, bytes(out))

    def row(self, y):
        return self.rgb[y * self.width * 3:(y + 1) * self.width * 3]

    def differences(self, other, limit=20):
        """Up to limit (x, y, ours, theirs) where the two same-sized pictures differ, and the total count."""
        assert (self.width, self.height) == (other.width, other.height)
        found = []
        total = 0
        if self.rgb == other.rgb:
            return found, 0
        for y in range(self.height):
            a = self.row(y)
            b = other.row(y)
            if a == b:
                continue
            for x in range(self.width):
                if a[x * 3:x * 3 + 3] != b[x * 3:x * 3 + 3]:
                    total += 1
                    if len(found) < limit:
                        found.append((x, y, tuple(a[x * 3:x * 3 + 3]), tuple(b[x * 3:x * 3 + 3])))
        return found, total

    def count_where(self, predicate):
        n = 0
        for i in range(0, len(self.rgb), 3):
            if predicate(self.rgb[i], self.rgb[i + 1], self.rgb[i + 2]):
                n += 1
        return n

    def points_where(self, predicate):
        pts = []
        for y in range(self.height):
            for x in range(self.width):
                i = (y * self.width + x) * 3
                if predicate(self.rgb[i], self.rgb[i + 1], self.rgb[i + 2]):
                    pts.append((x, y))
        return pts

    def save_png(self, path):
        png.write_rgb(path, self.width, self.height, self.rgb)
