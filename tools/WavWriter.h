#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <stdexcept>
#include <vector>

// Sample layouts a WAV file may carry.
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

// What a sampler chunk ("smpl") says of a tone: the pitch it sounds at and one forward loop,
// in sample frames, its last frame included as the format has it.
struct SamplerInfo {
    double pitch = 0;
    std::uint32_t loopStart = 0;
    std::uint32_t loopEnd = 0;
};

class WavError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The one WAV writer: the tone generator writes the reference tones with it, and the tests
// their fixtures of every common layout (hostile ones by changing the bytes it gives).
class WavWriter {
public:
    static constexpr std::uint16_t kTagPcm = 1;
    static constexpr std::uint16_t kTagFloat = 3;
    static constexpr std::uint16_t kTagExtensible = 0xFFFE;
    // Bytes 2..15 of the KSDATAFORMAT_SUBTYPE GUIDs; bytes 0..1 hold the plain format tag.
    static constexpr std::uint8_t kGuidTail[14]
        = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

    static int BytesPerSample(WavFormat format);

    // Samples are interleaved floats in [-1, 1]; values beyond are clipped for the integer
    // formats. Throws WavError for a layout no WAV file can hold.
    static std::vector<std::uint8_t> Encode(std::span<const float> samples, int channels, int rate, WavFormat format,
                                            WavHeader header = WavHeader::Canonical);
    // 16-bit samples exactly as given, after a canonical 44-byte header.
    static std::vector<std::uint8_t> Encode(std::span<const std::int16_t> samples, int channels, int rate);

    // Adds a sampler chunk after the chunks of an encoded file: the pitch as the MIDI unity note
    // and the fraction of a semitone above it (in units of 2^-32), and the loop. Throws WavError
    // for a pitch no MIDI note can name (below 8.18 Hz or at 13.3 kHz and above).
    static void AppendSampler(std::vector<std::uint8_t>& wav, const SamplerInfo& sampler);

    // Writes next to the target and renames, so an interrupted run never leaves a truncated
    // file that a later build would take as up to date.
    static void Write(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);
};
