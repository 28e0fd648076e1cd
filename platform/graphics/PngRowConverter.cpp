/*
 * Converts one restored row per call, picking the loop by colour type and leaving the colour key
 * for a last pass over the finished pixels. The object keeps only a pointer to the palette, so the
 * palette must outlive it. The const Convert changes no member, and rows can come in any order.
 */
#include "graphics/PngRowConverter.h"

#include "core/Exception.h"

#include <algorithm>
#include <string>

PngRowConverter::PngRowConverter(std::uint8_t colourType, std::size_t width, const std::uint32_t* palette,
                                 std::size_t paletteSize, std::uint32_t colourKey)
    : colourType_(colourType)
    , width_(width)
    , palette_(palette)
    , paletteSize_(paletteSize)
    , colourKey_(colourKey)
{
}

void PngRowConverter::Convert(const std::uint8_t* row, std::uint32_t* out) const
{
    const std::size_t width = width_;
    switch (colourType_) {
    case Grey:
        // Multiplying by 0x010101 copies the grey sample into red, green and blue: 0x80 becomes
        // 0x808080.
        for (std::size_t x = 0; x < width; ++x)
            out[x] = 0xFF000000u | row[x] * 0x010101u;
        break;
    case GreyAlpha:
        for (std::size_t x = 0; x < width; ++x)
            out[x] = (std::uint32_t{row[2 * x + 1]} << 24) | row[2 * x] * 0x010101u;
        break;
    case Rgb:
        for (std::size_t x = 0; x < width; ++x, row += 3)
            out[x] = 0xFF000000u | (std::uint32_t{row[0]} << 16) | (std::uint32_t{row[1]} << 8) | row[2];
        break;
    case Rgba:
        for (std::size_t x = 0; x < width; ++x, row += 4)
            out[x]
                = (std::uint32_t{row[3]} << 24) | (std::uint32_t{row[0]} << 16) | (std::uint32_t{row[1]} << 8) | row[2];
        break;
    case Palette: {
        // One check of the row's highest index covers every lookup below, and a bad row throws
        // before any pixel is written.
        const std::uint8_t highest = *std::max_element(row, row + width);
        if (highest >= paletteSize_)
            throw EInvalidGraphic(String("PNG: palette index " + std::to_string(highest) + " out of range (PLTE has "
                                         + std::to_string(paletteSize_) + " entries)"));
        for (std::size_t x = 0; x < width; ++x)
            out[x] = palette_[row[x]];
        break;
    }
    default:
        break;
    }
    // The comparison includes alpha, so a key for opaque pixels needs 0xFF on top: 0xFF102030
    // becomes 0x00102030.
    if (colourKey_ != kNoKey) {
        for (std::size_t x = 0; x < width; ++x)
            if (out[x] == colourKey_)
                out[x] &= 0x00FFFFFFu;
    }
}
