"""Reads and writes PNG files with the standard library only.

The tests compare the screen with the program's picture through this decoder, written
independently of the program's own, so that a fault in either one shows as a difference. The
picture's own checks and its re-filtering (resources/) read and write through it too.
"""

import struct
import zlib

SIGNATURE = b"\x89PNG\r\n\x1a\n"


def chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)


def _paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


class Png:
    """A PNG file as read: its bytes, the names of its chunks in order, the header's fields and
    the palette and image data, not yet decoded."""

    def __init__(self, path):
        with open(path, "rb") as f:
            self.data = f.read()
        if not self.data.startswith(SIGNATURE):
            raise ValueError("%s is not a PNG file" % path)
        self.chunks = []
        self.palette = None
        idat = []
        header = None
        pos = len(SIGNATURE)
        while pos + 8 <= len(self.data):
            length, kind = struct.unpack(">I4s", self.data[pos:pos + 8])
            body = self.data[pos + 8:pos + 8 + length]
            self.chunks.append(kind.decode("latin-1"))
            if kind == b"IHDR":
                header = struct.unpack(">IIBBBBB", body)
            elif kind == b"PLTE":
                self.palette = body
            elif kind == b"IDAT":
                idat.append(body)
            pos += 12 + length
        if header is None:
            raise ValueError("%s has no IHDR chunk" % path)
        self.header = header
        self.width, self.height, self.depth, self.colour, _compression, _filter, self.interlace = header
        self.idat = b"".join(idat)

    @property
    def channels(self):
        return {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}[self.colour]

    def rows(self):
        """The rows of samples with their filters undone, as bytearrays."""
        if self.depth != 8 or self.interlace != 0:
            raise ValueError("only 8-bit non-interlaced PNG files are read here")
        bpp = self.channels
        stride = self.width * bpp
        raw = zlib.decompress(self.idat)
        prev = bytearray(stride)
        rows = []
        pos = 0
        for _ in range(self.height):
            ftype = raw[pos]
            line = bytearray(raw[pos + 1:pos + 1 + stride])
            pos += 1 + stride
            if ftype == 1:
                for i in range(bpp, stride):
                    line[i] = (line[i] + line[i - bpp]) & 0xFF
            elif ftype == 2:
                for i in range(stride):
                    line[i] = (line[i] + prev[i]) & 0xFF
            elif ftype == 3:
                for i in range(stride):
                    left = line[i - bpp] if i >= bpp else 0
                    line[i] = (line[i] + ((left + prev[i]) >> 1)) & 0xFF
            elif ftype == 4:
                for i in range(stride):
                    left = line[i - bpp] if i >= bpp else 0
                    upleft = prev[i - bpp] if i >= bpp else 0
                    line[i] = (line[i] + _paeth(left, prev[i], upleft)) & 0xFF
            elif ftype != 0:
                raise ValueError("unknown PNG filter type %d" % ftype)
            rows.append(line)
            prev = line
        return rows

    def rgb(self):
        """The pixels as RGB bytes; alpha, if any, is dropped."""
        out = bytearray()
        channels = self.channels
        for line in self.rows():
            if self.colour == 2:
                out += line
            elif self.colour == 6:
                rgb = bytearray(self.width * 3)
                rgb[0::3] = line[0::4]
                rgb[1::3] = line[1::4]
                rgb[2::3] = line[2::4]
                out += rgb
            elif self.colour in (0, 4):
                for g in line[::channels]:
                    out += bytes((g, g, g))
            else:
                for i in line:
                    out += self.palette[i * 3:i * 3 + 3]
        return bytes(out)


def read_rgb(path):
    """Returns (width, height, rgb bytes). Alpha, if any, is dropped."""
    picture = Png(path)
    return picture.width, picture.height, picture.rgb()


def write(path, width, height, filtered, level=9, memory_level=8):
    """Writes 8-bit RGB rows that are already filtered, each led by its filter type."""
    compressor = zlib.compressobj(level, zlib.DEFLATED, 15, memory_level)
    body = compressor.compress(bytes(filtered)) + compressor.flush()
    with open(path, "wb") as f:
        f.write(SIGNATURE)
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)))
        f.write(chunk(b"IDAT", body))
        f.write(chunk(b"IEND", b""))


def write_rgb(path, width, height, rgb):
    raw = bytearray()
    for y in range(height):
        raw.append(0)
        raw += rgb[y * width * 3:(y + 1) * width * 3]
    write(path, width, height, raw)
