/*
 * Builds PNG files byte by byte for the tests, with plain loops for the checksums and no
 * compression library. MakePng shows the usual path: signature, header, optional palette and
 * transparency, then pixels that are filtered row by row, wrapped in an uncompressed zlib stream
 * and stored as one IDAT chunk. Chunks are appended to one buffer in the order of the calls, and
 * that order is not checked here.
 */
#include "PngBuilder.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

PngBuilder& PngBuilder::Signature()
{
    static constexpr std::uint8_t signature[8] = {137, 'P', 'N', 'G', '\r', '\n', 26, '\n'};
    return Append(signature);
}

PngBuilder& PngBuilder::Chunk(std::string_view type, std::span<const std::uint8_t> body)
{
    const auto* typeBytes = reinterpret_cast<const std::uint8_t*>(type.data());
    // A chunk's CRC covers type and body but not the length. Crc32 undoes its final inversion on
    // entry, so passing the type's CRC on equals one pass over both.
    return ChunkWithCrc(type, body, Crc32(body, Crc32({typeBytes, 4})));
}

// Stores the CRC as given, so that a test can write a wrong one.
PngBuilder& PngBuilder::ChunkWithCrc(std::string_view type, std::span<const std::uint8_t> body, std::uint32_t crc)
{
    if (type.size() != 4)
        throw std::invalid_argument("chunk type must have four bytes");
    U32(static_cast<std::uint32_t>(body.size()));
    data_.insert(data_.end(), type.begin(), type.end());
    data_.insert(data_.end(), body.begin(), body.end());
    U32(crc);
    return *this;
}

PngBuilder& PngBuilder::Append(std::span<const std::uint8_t> bytes)
{
    data_.insert(data_.end(), bytes.begin(), bytes.end());
    return *this;
}

void PngBuilder::U32(std::uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        data_.push_back(static_cast<std::uint8_t>(v >> shift));
}

Bytes PngBuilder::Header(std::uint32_t width, std::uint32_t height, std::uint8_t depth, std::uint8_t colourType,
                         std::uint8_t interlace)
{
    Bytes h;
    for (std::uint32_t v : {width, height})
        for (int shift = 24; shift >= 0; shift -= 8)
            h.push_back(static_cast<std::uint8_t>(v >> shift));
    h.insert(h.end(), {depth, colourType, 0, 0, interlace});
    return h;
}

// Wraps raw in stored deflate blocks. blockSize must be 1 to 65535: the length field has 16 bits,
// and with 0 the loop would never get through non-empty data.
Bytes PngBuilder::ZlibStored(std::span<const std::uint8_t> raw, std::size_t blockSize)
{
    Bytes z = {0x78, 0x01};
    std::size_t pos = 0;
    // The body runs at least once, because even empty input needs a final block.
    do {
        const std::size_t n = std::min(blockSize, raw.size() - pos);
        const bool last = pos + n == raw.size();
        z.push_back(last ? 1 : 0);
        // The length goes low byte first, then its complement: 300 bytes give 2C 01 D3 FE.
        z.push_back(static_cast<std::uint8_t>(n));
        z.push_back(static_cast<std::uint8_t>(n >> 8));
        z.push_back(static_cast<std::uint8_t>(~n));
        z.push_back(static_cast<std::uint8_t>(~n >> 8));
        z.insert(z.end(), raw.begin() + pos, raw.begin() + pos + n);
        pos += n;
    } while (pos < raw.size());
    const std::uint32_t adler = Adler32(raw);
    for (int shift = 24; shift >= 0; shift -= 8)
        z.push_back(static_cast<std::uint8_t>(adler >> shift));
    return z;
}

// Applies the given filter types in turn, one per row, starting over when they run out; filters
// must not be empty and rowBytes not zero.
Bytes PngBuilder::Filter(std::span<const std::uint8_t> pixels, std::size_t rowBytes, std::size_t bpp,
                         std::span<const std::uint8_t> filters)
{
    Bytes out;
    const std::size_t rows = pixels.size() / rowBytes;
    for (std::size_t y = 0; y < rows; ++y) {
        const std::uint8_t filter = filters[y % filters.size()];
        out.push_back(filter);
        const std::uint8_t* cur = &pixels[y * rowBytes];
        const std::uint8_t* up = y > 0 ? &pixels[(y - 1) * rowBytes] : nullptr;
        for (std::size_t i = 0; i < rowBytes; ++i) {
            // Neighbours come from the unfiltered pixels, which a decoder has already restored at
            // this point; those outside the image count as 0.
            const int a = i >= bpp ? cur[i - bpp] : 0;
            const int b = up ? up[i] : 0;
            const int c = up && i >= bpp ? up[i - bpp] : 0;
            int predicted = 0;
            switch (filter) {
            case 1:
                predicted = a;
                break;
            case 2:
                predicted = b;
                break;
            case 3:
                predicted = (a + b) / 2;
                break;
            case 4: {
                // With a = 10, b = 20 and c = 12, p is 18 and the distances are 8, 2 and 6, so b
                // is chosen. Ties prefer a, then b, as the decoder must too.
                const int p = a + b - c;
                const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
                predicted = (pa <= pb && pa <= pc) ? a : (pb <= pc ? b : c);
                break;
            }
            default:
                break;
            }
            // The difference wraps modulo 256: 3 - 10 is stored as 249.
            out.push_back(static_cast<std::uint8_t>(cur[i] - predicted));
        }
    }
    return out;
}

// Recomputes the CRCs in place, so that a file altered after it was built still passes a decoder's
// CRC check.
void PngBuilder::FixCrcs(Bytes& png)
{
    std::size_t pos = 8;
    while (pos + 12 <= png.size()) {
        const std::uint64_t length = (std::uint32_t{png[pos]} << 24) | (std::uint32_t{png[pos + 1]} << 16)
            | (std::uint32_t{png[pos + 2]} << 8) | png[pos + 3];
        // The loop condition keeps this subtraction from going below zero. A chunk that claims
        // more than is left ends the walk, with the earlier ones already updated.
        if (length > png.size() - pos - 12)
            return;
        const std::uint32_t crc = Crc32({&png[pos + 4], static_cast<std::size_t>(length) + 4});
        const std::size_t at = pos + 8 + static_cast<std::size_t>(length);
        for (int k = 0; k < 4; ++k)
            png[at + k] = static_cast<std::uint8_t>(crc >> (24 - 8 * k));
        pos = at + 4;
    }
}

std::uint32_t PngBuilder::Crc32(std::span<const std::uint8_t> bytes, std::uint32_t crc)
{
    crc = ~crc;
    for (std::uint8_t b : bytes) {
        crc ^= b;
        // The subtraction gives all ones when the low bit is set and zero otherwise, which applies
        // the polynomial without a branch.
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

std::uint32_t PngBuilder::Adler32(std::span<const std::uint8_t> bytes)
{
    std::uint32_t a = 1, b = 0;
    for (std::uint8_t v : bytes) {
        // Reducing after each byte keeps both sums below 65521, so they cannot overflow at any
        // length.
        a = (a + v) % 65521;
        b = (b + a) % 65521;
    }
    return (b << 16) | a;
}

std::size_t ChannelsOf(std::uint8_t colourType)
{
    switch (colourType) {
    case 2:
        return 3;
    case 4:
        return 2;
    case 6:
        return 4;
    // Grey and palette images have one byte per pixel at depth 8.
    default:
        return 1;
    }
}

Bytes MakePng(std::uint32_t width, std::uint32_t height, std::uint8_t colourType, std::span<const std::uint8_t> pixels,
              std::span<const std::uint8_t> filters, std::span<const std::uint8_t> palette,
              std::span<const std::uint8_t> transparency)
{
    const std::size_t bpp = ChannelsOf(colourType);
    PngBuilder png;
    png.Signature().Chunk("IHDR", PngBuilder::Header(width, height, 8, colourType));
    if (!palette.empty())
        png.Chunk("PLTE", palette);
    if (!transparency.empty())
        png.Chunk("tRNS", transparency);
    png.Chunk("IDAT", PngBuilder::ZlibStored(PngBuilder::Filter(pixels, width * bpp, bpp, filters)));
    png.Chunk("IEND", {});
    return png.Data();
}
