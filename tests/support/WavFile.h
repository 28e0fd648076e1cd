#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <stdexcept>
#include <vector>

// Reading and writing WAV files in tests. The writer makes fixtures of any common layout;
// the reader takes everything the writer makes, plus streamed captures whose sizes were
// never filled in.
namespace vtest {

enum class WavFormat {
    U8, // 8-bit unsigned PCM
    S16, // 16-bit signed PCM
    S24, // 24-bit signed PCM, packed in 3 bytes
    S32, // 32-bit signed PCM
    F32, // 32-bit IEEE float
};

enum class WavHeader {
    Canonical, // WAVE_FORMAT_PCM / WAVE_FORMAT_IEEE_FLOAT, 44-byte header for PCM
    Extensible, // WAVE_FORMAT_EXTENSIBLE with the sub-format GUID
};

class WavError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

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

// Samples are interleaved floats in [-1, 1]; values beyond are clipped for the integer formats.
std::vector<std::uint8_t> EncodeWav(std::span<const float> samples, int channels, int rate, WavFormat format,
                                    WavHeader header = WavHeader::Canonical);
void WriteWav(const std::filesystem::path& path, std::span<const float> samples, int channels, int rate,
              WavFormat format, WavHeader header = WavHeader::Canonical);

std::vector<std::uint8_t> ReadFileBytes(const std::filesystem::path& path);

} // namespace vtest
