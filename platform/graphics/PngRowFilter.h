#pragma once

#include <cstddef>
#include <cstdint>

// Reverses the PNG per-row filters (None, Sub, Up, Average, Paeth) in place.
class PngRowFilter {
public:
    static constexpr std::uint8_t kFilterCount = 5;

    // `row` holds `length` filtered bytes and is restored in place; `previous` is the
    // restored row above it, or all zeros for the first row. `bytesPerPixel` is 1..4.
    // `filter` must be below kFilterCount.
    static void Unfilter(std::uint8_t filter, std::uint8_t* row, const std::uint8_t* previous, std::size_t length,
                         std::size_t bytesPerPixel);
};
