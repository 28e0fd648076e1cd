#pragma once

#include "graphics/Bitmap.h"

#include <cstdint>
#include <span>

// Decodes a PNG image held in memory. Reads 8-bit greyscale, grey + alpha, RGB, RGBA and
// palette images (with tRNS transparency), non-interlaced. Anything else, and any damaged
// or inconsistent file, is rejected with EInvalidGraphic naming the fault.
class PngDecoder {
public:
    // Larger images are refused before any memory is reserved for them.
    static constexpr std::uint32_t kMaxDimension = 16384;
    static constexpr std::uint64_t kMaxPixels = std::uint64_t{1} << 26;

    static Bitmap Decode(std::span<const std::uint8_t> data);
};
