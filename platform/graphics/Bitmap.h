#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// A decoded picture: 0xAARRGGBB pixels, row-major, rows packed without padding.
// Opaque formats decode with alpha 0xFF.
struct Bitmap {
    using Pixels = std::vector<std::uint32_t>;

    int width = 0;
    int height = 0;
    Pixels pixels;
    // Set when the format itself rules out transparency; false says nothing either way.
    bool opaque = false;

    std::uint32_t Pixel(int x, int y) const
    {
        return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)];
    }
};
