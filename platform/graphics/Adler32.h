#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

// The Adler-32 checksum that closes every zlib stream, computed as the data arrives. It
// works sixteen bytes a step where the processor can, which makes checking a decoded picture
// several times cheaper than zlib's own byte-by-byte loop.
class Adler32 {
public:
    Adler32();

    void Update(std::span<const std::uint8_t> bytes);
    std::uint32_t Value() const { return (sumOfSums_ << 16) | sum_; }

private:
    std::uint32_t sum_ = 1;
    std::uint32_t sumOfSums_ = 0;
    bool vectorSums_ = false;
};
