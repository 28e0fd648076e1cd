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

    constexpr std::uint16_t kTagPcm = 1;
    constexpr std::uint16_t kTagFloat = 3;
    constexpr std::uint16_t kTagExtensible = 0xFFFE;
    // Bytes 2..15 of the KSDATAFORMAT_SUBTYPE GUIDs; bytes 0..1 hold the plain format tag.
    constexpr std::uint8_t kGuidTail[14]
        = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
    // Sizes that streaming writers leave in the header when they cannot seek back.
    constexpr std::uint32_t kUnknownSize = 0xFFFFFFFF;

    int BytesPerSample(WavFormat format)
    {
        switch (format) {
        case WavFormat::U8:
            return 1;
        case WavFormat::S16:
            return 2;
        case WavFormat::S24:
            return 3;
        case WavFormat::S32:
        case WavFormat::F32:
            return 4;
        }
        throw WavError("unknown sample format");
    }

    void Put(std::vector<std::uint8_t>& out, std::uint64_t value, int bytes)
    {
        for (int i = 0; i < bytes; ++i)
            out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }

    void PutTag(std::vector<std::uint8_t>& out, const char* tag)
    {
        out.insert(out.end(), tag, tag + 4);
    }

    std::uint32_t Get(std::span<const std::uint8_t> bytes, std::size_t at, int count)
    {
        std::uint32_t value = 0;
        for (int i = 0; i < count; ++i)
            value |= std::uint32_t{bytes[at + static_cast<std::size_t>(i)]} << (8 * i);
        return value;
    }

    bool TagIs(std::span<const std::uint8_t> bytes, std::size_t at, const char* tag)
    {
        return std::memcmp(bytes.data() + at, tag, 4) == 0;
    }

    // Rounds to the integer grid of a signed format whose full scale is `scale`, clipping.
    std::int64_t Quantise(float sample, double scale)
    {
        if (std::isnan(sample))
            return 0;
        double value = std::nearbyint(static_cast<double>(sample) * scale);
        return static_cast<std::int64_t>(std::clamp(value, -scale, scale - 1.0));
    }

} // namespace

std::vector<float> WavFile::Mono() const
{
    if (channels == 1)
        return samples;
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
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

WavFile WavFile::Read(const std::filesystem::path& path)
{
    std::vector<std::uint8_t> bytes = ReadFileBytes(path);
    try {
        return Parse(bytes);
    } catch (const WavError& error) {
        throw WavError(path.string() + ": " + error.what());
    }
}

WavFile WavFile::Parse(std::span<const std::uint8_t> bytes)
{
    if (bytes.size() < 12 || !TagIs(bytes, 0, "RIFF") || !TagIs(bytes, 8, "WAVE"))
        throw WavError("not a RIFF/WAVE file");

    WavFile wav;
    bool haveFormat = false;
    int bits = 0;
    std::uint16_t tag = 0;
    std::size_t blockAlign = 0;
    std::size_t at = 12;
    while (bytes.size() - at >= 8) {
        const std::uint32_t size = Get(bytes, at + 4, 4);
        const std::size_t body = at + 8;
        const std::size_t remaining = bytes.size() - body;
        if (TagIs(bytes, at, "fmt ")) {
            if (size < 16 || size > remaining)
                throw WavError("bad fmt chunk size " + std::to_string(size));
            tag = static_cast<std::uint16_t>(Get(bytes, body, 2));
            wav.channels = static_cast<int>(Get(bytes, body + 2, 2));
            wav.rate = static_cast<int>(std::min<std::uint32_t>(Get(bytes, body + 4, 4), 0x7FFFFFFF));
            blockAlign = Get(bytes, body + 12, 2);
            bits = static_cast<int>(Get(bytes, body + 14, 2));
            if (tag == kTagExtensible) {
                if (size < 40 || Get(bytes, body + 16, 2) < 22)
                    throw WavError("WAVE_FORMAT_EXTENSIBLE header too short");
                tag = static_cast<std::uint16_t>(Get(bytes, body + 24, 2));
                if (std::memcmp(bytes.data() + body + 26, kGuidTail, sizeof kGuidTail) != 0)
                    throw WavError("unknown WAVE_FORMAT_EXTENSIBLE sub-format");
            }
            haveFormat = true;
        } else if (TagIs(bytes, at, "data")) {
            if (!haveFormat)
                throw WavError("data chunk before fmt chunk");
            if (tag == kTagPcm && bits == 8)
                wav.format = WavFormat::U8;
            else if (tag == kTagPcm && bits == 16)
                wav.format = WavFormat::S16;
            else if (tag == kTagPcm && bits == 24)
                wav.format = WavFormat::S24;
            else if (tag == kTagPcm && bits == 32)
                wav.format = WavFormat::S32;
            else if (tag == kTagFloat && bits == 32)
                wav.format = WavFormat::F32;
            else
                throw WavError("unsupported format tag " + std::to_string(tag) + " with " + std::to_string(bits)
                               + " bits");
            if (wav.channels < 1 || wav.channels > 64)
                throw WavError("unsupported channel count " + std::to_string(wav.channels));
            if (wav.rate < 1)
                throw WavError("sample rate is zero");
            const int sampleBytes = BytesPerSample(wav.format);
            if (blockAlign != static_cast<std::size_t>(wav.channels) * static_cast<std::size_t>(sampleBytes))
                throw WavError("block align " + std::to_string(blockAlign) + " does not match the format");

            std::size_t dataBytes = size;
            if (size == kUnknownSize || size == 0)
                dataBytes = remaining;
            else if (size > remaining)
                throw WavError("data chunk claims " + std::to_string(size) + " bytes but only "
                               + std::to_string(remaining) + " remain");
            const std::size_t count = dataBytes / blockAlign * static_cast<std::size_t>(wav.channels);
            wav.samples.resize(count);
            const std::uint8_t* p = bytes.data() + body;
            for (std::size_t i = 0; i < count; ++i, p += sampleBytes) {
                switch (wav.format) {
                case WavFormat::U8:
                    wav.samples[i] = static_cast<float>((p[0] - 128) / 128.0);
                    break;
                case WavFormat::S16:
                    wav.samples[i] = static_cast<float>(static_cast<std::int16_t>(p[0] | p[1] << 8) / 32768.0);
                    break;
                case WavFormat::S24: {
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
    const std::size_t count
        = bytes.size() / (2 * static_cast<std::size_t>(channels)) * static_cast<std::size_t>(channels);
    wav.samples.resize(count);
    for (std::size_t i = 0; i < count; ++i)
        wav.samples[i] = static_cast<float>(static_cast<std::int16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8) / 32768.0);
    return wav;
}

std::vector<std::uint8_t> EncodeWav(std::span<const float> samples, int channels, int rate, WavFormat format,
                                    WavHeader header)
{
    if (channels < 1 || channels > 64 || rate < 1)
        throw WavError("bad channel count or rate for a WAV file");
    if (samples.size() % static_cast<std::size_t>(channels) != 0)
        throw WavError("sample count is not a whole number of frames");
    const int sampleBytes = BytesPerSample(format);
    const bool isFloat = format == WavFormat::F32;
    const bool extensible = header == WavHeader::Extensible;
    const std::uint64_t dataBytes = std::uint64_t{samples.size()} * static_cast<std::uint64_t>(sampleBytes);
    // Non-PCM formats carry cbSize and a fact chunk (the sample-frame count).
    const std::uint32_t fmtBytes = extensible ? 40 : (isFloat ? 18 : 16);
    const bool fact = isFloat || extensible;
    const std::uint64_t riffBytes = 4 + (8 + fmtBytes) + (fact ? 12 : 0) + 8 + dataBytes + (dataBytes & 1);
    if (riffBytes > std::numeric_limits<std::uint32_t>::max())
        throw WavError("too many samples for a WAV file");
    const std::uint16_t tag = isFloat ? kTagFloat : kTagPcm;
    const std::uint32_t blockAlign = static_cast<std::uint32_t>(channels * sampleBytes);

    std::vector<std::uint8_t> out;
    out.reserve(static_cast<std::size_t>(riffBytes) + 8);
    PutTag(out, "RIFF");
    Put(out, riffBytes, 4);
    PutTag(out, "WAVE");
    PutTag(out, "fmt ");
    Put(out, fmtBytes, 4);
    Put(out, extensible ? kTagExtensible : tag, 2);
    Put(out, static_cast<std::uint32_t>(channels), 2);
    Put(out, static_cast<std::uint32_t>(rate), 4);
    Put(out, std::uint64_t{static_cast<std::uint32_t>(rate)} * blockAlign, 4);
    Put(out, blockAlign, 2);
    Put(out, static_cast<std::uint32_t>(sampleBytes * 8), 2);
    if (extensible) {
        Put(out, 22, 2);
        Put(out, static_cast<std::uint32_t>(sampleBytes * 8), 2); // valid bits
        std::uint32_t mask = channels == 1 ? 0x4 : channels == 2 ? 0x3 : channels <= 18 ? (1u << channels) - 1 : 0;
        Put(out, mask, 4);
        Put(out, tag, 2);
        out.insert(out.end(), std::begin(kGuidTail), std::end(kGuidTail));
    } else if (isFloat) {
        Put(out, 0, 2);
    }
    if (fact) {
        PutTag(out, "fact");
        Put(out, 4, 4);
        Put(out, samples.size() / static_cast<std::size_t>(channels), 4);
    }
    PutTag(out, "data");
    Put(out, dataBytes, 4);
    for (float sample : samples) {
        switch (format) {
        case WavFormat::U8:
            Put(out, static_cast<std::uint64_t>(Quantise(sample, 128.0) + 128), 1);
            break;
        case WavFormat::S16:
            Put(out, static_cast<std::uint64_t>(Quantise(sample, 32768.0)), 2);
            break;
        case WavFormat::S24:
            Put(out, static_cast<std::uint64_t>(Quantise(sample, 8388608.0)), 3);
            break;
        case WavFormat::S32:
            Put(out, static_cast<std::uint64_t>(Quantise(sample, 2147483648.0)), 4);
            break;
        case WavFormat::F32:
            Put(out, std::bit_cast<std::uint32_t>(sample), 4);
            break;
        }
    }
    if (dataBytes & 1)
        out.push_back(0);
    return out;
}

void WriteWav(const std::filesystem::path& path, std::span<const float> samples, int channels, int rate,
              WavFormat format, WavHeader header)
{
    std::vector<std::uint8_t> bytes = EncodeWav(samples, channels, rate, format, header);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out)
        throw WavError("cannot write " + path.string());
}

} // namespace vtest
