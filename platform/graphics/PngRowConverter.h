#pragma once

#include <cstddef>
#include <cstdint>

// Turns restored PNG rows of 8-bit samples into 0xAARRGGBB pixels, applying the palette and
// the tRNS colour key of the image.
class PngRowConverter {
public:
    enum ColourType : std::uint8_t { Grey = 0, Rgb = 2, Palette = 3, GreyAlpha = 4, Rgba = 6 };
    static constexpr std::uint32_t kNoKey = 0xFFFFFFFF;

    // `palette` holds `paletteSize` ARGB entries (palette images only); pixels equal to
    // `colourKey` become transparent, unless it is kNoKey.
    PngRowConverter(std::uint8_t colourType, std::size_t width, const std::uint32_t* palette, std::size_t paletteSize,
                    std::uint32_t colourKey);

    // Converts one row of `width` pixels. Raises EInvalidGraphic for a palette index beyond
    // the palette.
    void Convert(const std::uint8_t* row, std::uint32_t* out) const;

private:
    std::uint8_t colourType_;
    std::size_t width_;
    const std::uint32_t* palette_;
    std::size_t paletteSize_;
    std::uint32_t colourKey_;
};
