#include "graphics/PngRowConverter.h"

#include "core/Exception.h"

#include <algorithm>
#include <string>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define VT_HAVE_X86_SHUFFLE 1
#endif

namespace {

#ifdef VT_HAVE_X86_SHUFFLE
// Four pixels a step with one byte shuffle; returns how many pixels it converted. Each step
// loads 16 bytes and uses 12, so it stops while a whole load still lies inside the row.
__attribute__((target("ssse3"))) std::size_t RgbToArgbShuffled(const std::uint8_t* row, std::size_t width,
                                                               std::uint32_t* out)
{
    const __m128i order = _mm_setr_epi8(2, 1, 0, -1, 5, 4, 3, -1, 8, 7, 6, -1, 11, 10, 9, -1);
    const __m128i alpha = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    std::size_t x = 0;
    for (; x + 6 <= width; x += 4) {
        const __m128i rgb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + 3 * x));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_or_si128(_mm_shuffle_epi8(rgb, order), alpha));
    }
    return x;
}
#endif

} // namespace

PngRowConverter::PngRowConverter(std::uint8_t colourType, std::size_t width, const std::uint32_t* palette,
                                 std::size_t paletteSize, std::uint32_t colourKey)
    : colourType_(colourType)
    , width_(width)
    , palette_(palette)
    , paletteSize_(paletteSize)
    , colourKey_(colourKey)
{
#ifdef VT_HAVE_X86_SHUFFLE
    vectorShuffle_ = __builtin_cpu_supports("ssse3");
#endif
}

void PngRowConverter::ConvertRgb(const std::uint8_t* row, std::uint32_t* out) const
{
    std::size_t x = 0;
#ifdef VT_HAVE_X86_SHUFFLE
    if (vectorShuffle_)
        x = RgbToArgbShuffled(row, width_, out);
#endif
    for (row += 3 * x; x < width_; ++x, row += 3)
        out[x] = 0xFF000000u | (std::uint32_t{row[0]} << 16) | (std::uint32_t{row[1]} << 8) | row[2];
}

void PngRowConverter::Convert(const std::uint8_t* row, std::uint32_t* out) const
{
    const std::size_t width = width_;
    switch (colourType_) {
    case Grey:
        for (std::size_t x = 0; x < width; ++x)
            out[x] = 0xFF000000u | row[x] * 0x010101u;
        break;
    case GreyAlpha:
        for (std::size_t x = 0; x < width; ++x)
            out[x] = (std::uint32_t{row[2 * x + 1]} << 24) | row[2 * x] * 0x010101u;
        break;
    case Rgb:
        ConvertRgb(row, out);
        break;
    case Rgba:
        for (std::size_t x = 0; x < width; ++x, row += 4)
            out[x]
                = (std::uint32_t{row[3]} << 24) | (std::uint32_t{row[0]} << 16) | (std::uint32_t{row[1]} << 8) | row[2];
        break;
    case Palette: {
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
    if (colourKey_ != kNoKey) {
        for (std::size_t x = 0; x < width; ++x)
            if (out[x] == colourKey_)
                out[x] &= 0x00FFFFFFu;
    }
}
