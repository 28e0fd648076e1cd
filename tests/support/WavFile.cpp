/*
 * Turns WAV bytes, or headerless 16-bit samples, into interleaved floats with full scale at 1.0.
 * Read loads a file and hands it to Parse, which walks the RIFF chunks, keeps the layout from the
 * fmt chunk and decodes the first data chunk it meets. The fmt chunk therefore has to come before
 * the data. Input that cannot be opened or understood ends in a WavError, and integer samples are
 * assembled byte by byte, so the host's byte order does not matter.
 */
#include "WavFile.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <string>

namespace vtest {
namespace {

    // Sizes that streaming writers leave in the header when they cannot seek back.
    constexpr std::uint32_t kUnknownSize = 0xFFFFFFFF;

    // Reads a little-endian unsigned number of up to four bytes: 80 BB 00 00 gives 0xBB80 = 48000.
    // The range is not checked here, so callers must first make sure that at + count lies within
    // bytes.
    std::uint32_t Get(std::span<const std::uint8_t> bytes, std::size_t at, int count)
    {
        std::uint32_t value = 0;
        for (int i = 0; i < count; ++i)
            value |= std::uint32_t{bytes[at + static_cast<std::size_t>(i)]} << (8 * i);
        return value;
    }

    // Compares exactly four bytes, so shorter tags carry their padding, as in "fmt ". The caller
    // guarantees that four bytes exist at this position.
    bool TagIs(std::span<const std::uint8_t> bytes, std::size_t at, const char* tag)
    {
        return std::memcmp(bytes.data() + at, tag, 4) == 0;
    }

} // namespace

std::vector<float> WavFile::Mono() const
{
    if (channels == 1)
        return samples;
    // With zero channels Frames() is 0, so the loop and its division are never reached.
    std::vector<float> mono(Frames());
    for (std::size_t frame = 0; frame < mono.size(); ++frame) {
        double sum = 0.0;
        for (int c = 0; c < channels; ++c)
            sum += samples[frame * static_cast<std::size_t>(channels) + static_cast<std::size_t>(c)];
        mono[frame] = static_cast<float>(sum / channels);
    }
    return mono;
}

std::vector<std::uint8_t> ReadFileBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw WavError("cannot open " + path.string());
    // Stream-buffer iterators copy the bytes unformatted; istream_iterator would skip whitespace
    // values.
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

WavFile WavFile::Read(const std::filesystem::path& path)
{
    // Stays outside the try block because its error already names the path; only Parse's messages
    // need the prefix.
    std::vector<std::uint8_t> bytes = ReadFileBytes(path);
    try {
        return Parse(bytes);
    } catch (const WavError& error) {
        throw WavError(path.string() + ": " + error.what());
    }
}

WavFile WavFile::Parse(std::span<const std::uint8_t> bytes)
{
    // The size test comes first so that the tag comparisons stay in range. The RIFF size field at
    // offset 4 is not consulted.
    if (bytes.size() < 12 || !TagIs(bytes, 0, "RIFF") || !TagIs(bytes, 8, "WAVE"))
        throw WavError("not a RIFF/WAVE file");

    WavFile wav;
    bool haveFormat = false;
    int bits = 0;
    std::uint16_t tag = 0;
    std::size_t blockAlign = 0;
    std::size_t at = 12;
    // at never exceeds bytes.size(), so this unsigned subtraction cannot wrap. Eight bytes are a
    // chunk's tag and size.
    while (bytes.size() - at >= 8) {
        const std::uint32_t size = Get(bytes, at + 4, 4);
        const std::size_t body = at + 8;
        const std::size_t remaining = bytes.size() - body;
        if (TagIs(bytes, at, "fmt ")) {
            if (size < 16 || size > remaining)
                throw WavError("bad fmt chunk size " + std::to_string(size));
            tag = static_cast<std::uint16_t>(Get(bytes, body, 2));
            wav.channels = static_cast<int>(Get(bytes, body + 2, 2));
            // Clamped so that a rate above the int range cannot turn negative.
            wav.rate = static_cast<int>(std::min<std::uint32_t>(Get(bytes, body + 4, 4), 0x7FFFFFFF));
            blockAlign = Get(bytes, body + 12, 2);
            bits = static_cast<int>(Get(bytes, body + 14, 2));
            if (tag == WavWriter::kTagExtensible) {
                // The 16-byte sub-format GUID starts at offset 24, hence the 40 bytes. Its first
                // two bytes replace tag, so the data branch sees plain PCM or float and needs no
                // extensible case.
                if (size < 40 || Get(bytes, body + 16, 2) < 22)
                    throw WavError("WAVE_FORMAT_EXTENSIBLE header too short");
                tag = static_cast<std::uint16_t>(Get(bytes, body + 24, 2));
                if (std::memcmp(bytes.data() + body + 26, WavWriter::kGuidTail, sizeof WavWriter::kGuidTail) != 0)
                    throw WavError("unknown WAVE_FORMAT_EXTENSIBLE sub-format");
            }
            haveFormat = true;
        } else if (TagIs(bytes, at, "data")) {
            if (!haveFormat)
                throw WavError("data chunk before fmt chunk");
            if (tag == WavWriter::kTagPcm && bits == 8)
                wav.format = WavFormat::U8;
            else if (tag == WavWriter::kTagPcm && bits == 16)
                wav.format = WavFormat::S16;
            else if (tag == WavWriter::kTagPcm && bits == 24)
                wav.format = WavFormat::S24;
            else if (tag == WavWriter::kTagPcm && bits == 32)
                wav.format = WavFormat::S32;
            else if (tag == WavWriter::kTagFloat && bits == 32)
                wav.format = WavFormat::F32;
            else
                throw WavError("unsupported format tag " + std::to_string(tag) + " with " + std::to_string(bits)
                               + " bits");
            if (wav.channels < 1 || wav.channels > 64)
                throw WavError("unsupported channel count " + std::to_string(wav.channels));
            if (wav.rate < 1)
                throw WavError("sample rate is zero");
            const int sampleBytes = WavWriter::BytesPerSample(wav.format);
            // The division by blockAlign below relies on this check, which rejects a zero or
            // mismatched value.
            if (blockAlign != static_cast<std::size_t>(wav.channels) * static_cast<std::size_t>(sampleBytes))
                throw WavError("block align " + std::to_string(blockAlign) + " does not match the format");

            std::size_t dataBytes = size;
            // 0 counts as unfilled too, so a data chunk of size 0 at the very end of the file
            // yields no samples instead of an error.
            if (size == kUnknownSize || size == 0)
                dataBytes = remaining;
            else if (size > remaining)
                throw WavError("data chunk claims " + std::to_string(size) + " bytes but only "
                               + std::to_string(remaining) + " remain");
            // Dividing first keeps whole frames only: 10 bytes of 16-bit stereo give 10 / 4 = 2
            // frames, so 4 samples, and 2 bytes are dropped.
            const std::size_t count = dataBytes / blockAlign * static_cast<std::size_t>(wav.channels);
            wav.samples.resize(count);
            const std::uint8_t* p = bytes.data() + body;
            for (std::size_t i = 0; i < count; ++i, p += sampleBytes) {
                switch (wav.format) {
                case WavFormat::U8:
                    // 8-bit samples are unsigned with silence at 128: 0 becomes -1.0 and 255
                    // becomes 127/128.
                    wav.samples[i] = static_cast<float>((p[0] - 128) / 128.0);
                    break;
                case WavFormat::S16:
                    // The int16_t cast restores the sign: 00 C0 is 0xC000, or -16384, which gives
                    // -0.5.
                    wav.samples[i] = static_cast<float>(static_cast<std::int16_t>(p[0] | p[1] << 8) / 32768.0);
                    break;
                case WavFormat::S24: {
                    // Loads the three bytes into the top of a 32-bit word, then shifts right by 8
                    // to spread the sign: 00 00 C0 becomes 0xC0000000, then -4194304, which gives
                    // -0.5.
                    std::int32_t v = static_cast<std::int32_t>(std::uint32_t{p[0]} << 8 | std::uint32_t{p[1]} << 16
                                                               | std::uint32_t{p[2]} << 24)
                        >> 8;
                    wav.samples[i] = static_cast<float>(v / 8388608.0);
                    break;
                }
                case WavFormat::S32: {
                    auto v = static_cast<std::int32_t>(std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8
                                                       | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24);
                    wav.samples[i] = static_cast<float>(v / 2147483648.0);
                    break;
                }
                case WavFormat::F32: {
                    std::uint32_t v = std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16
                        | std::uint32_t{p[3]} << 24;
                    // The bits are taken as they are, so float values beyond 1.0 are not clipped.
                    wav.samples[i] = std::bit_cast<float>(v);
                    break;
                }
                }
            }
            return wav;
        }
        // Chunks are padded to an even length.
        const std::uint64_t next = std::uint64_t{body} + size + (size & 1u);
        if (next > bytes.size())
            break;
        at = static_cast<std::size_t>(next);
    }
    throw WavError(haveFormat ? "no data chunk" : "no fmt chunk");
}

WavFile WavFile::ReadRawS16(const std::filesystem::path& path, int channels, int rate)
{
    if (channels < 1 || rate < 1)
        throw WavError("raw input needs a positive channel count and rate");
    std::vector<std::uint8_t> bytes = ReadFileBytes(path);
    WavFile wav;
    wav.channels = channels;
    wav.rate = rate;
    wav.format = WavFormat::S16;
    // Whole frames only: 7 bytes of stereo give 7 / 4 = 1 frame, so 2 samples.
    const std::size_t count
        = bytes.size() / (2 * static_cast<std::size_t>(channels)) * static_cast<std::size_t>(channels);
    wav.samples.resize(count);
    for (std::size_t i = 0; i < count; ++i)
        wav.samples[i] = static_cast<float>(static_cast<std::int16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8) / 32768.0);
    return wav;
}

} // namespace vtest
