#pragma once

#include "WavWriter.h"

#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

// Reading WAV files in tests: everything the writer makes, plus streamed captures whose sizes
// were never filled in. The writer is the tone generator's (WavWriter.h).
namespace vtest {

using ::WavError;
using ::WavFormat;
using ::WavHeader;

struct WavFile {
    int channels = 1;
    int rate = 0;
    WavFormat format = WavFormat::S16;
    std::vector<float> samples; // interleaved, full scale = 1.0

    std::size_t Frames() const { return channels > 0 ? samples.size() / static_cast<std::size_t>(channels) : 0; }
    double Seconds() const { return rate > 0 ? static_cast<double>(Frames()) / rate : 0.0; }
    // The channels averaged into one.
    std::vector<float> Mono() const;

    // Throw WavError for files that are not WAV or use a layout the reader does not know.
    static WavFile Read(const std::filesystem::path& path);
    static WavFile Parse(std::span<const std::uint8_t> bytes);
    // Headerless signed 16-bit little-endian samples, as parec or arecord write them raw.
    static WavFile ReadRawS16(const std::filesystem::path& path, int channels, int rate);
};

// The tests' short names for the shared writer.
inline std::vector<std::uint8_t> EncodeWav(std::span<const float> samples, int channels, int rate, WavFormat format,
                                           WavHeader header = WavHeader::Canonical)
{
    return WavWriter::Encode(samples, channels, rate, format, header);
}

inline void WriteWav(const std::filesystem::path& path, std::span<const float> samples, int channels, int rate,
                     WavFormat format, WavHeader header = WavHeader::Canonical)
{
    WavWriter::Write(path, WavWriter::Encode(samples, channels, rate, format, header));
}

std::vector<std::uint8_t> ReadFileBytes(const std::filesystem::path& path);

} // namespace vtest
