#pragma once

// Little-endian fields appended to a file being built byte by byte, as RIFF and WAV headers are.

#include <cstdint>
#include <vector>

namespace vtest {

inline void Put16(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

inline void Put32(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

} // namespace vtest
