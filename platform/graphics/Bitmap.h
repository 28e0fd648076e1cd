#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// A decoded picture: 0xAARRGGBB pixels, row-major, rows packed without padding.
// Opaque formats decode with alpha 0xFF.
struct Bitmap {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;

    std::uint32_t Pixel(int x, int y) const
    {
        return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)];
    }
};
