/*
 * Builds RIFF/WAVE files as byte vectors in memory and then puts them on disk. Both Encode
 * overloads start from Header, which checks the layout and writes everything up to the first
 * sample, and then append the samples in little-endian order. AppendSampler extends such a
 * finished vector and rewrites its RIFF size, so it belongs between Encode and Write.
 */
#include "WavWriter.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <fstream>
#include <limits>

namespace {

// Keeps only the low `bytes` bytes, lowest first, so a negative sample cast to 64 bits still comes
// out right: -2 in two bytes is FE FF.
void Put(std::vector<std::uint8_t>& out, std::uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// Copies exactly four characters, without the terminator, so a shorter tag would be read past its
// end.
void PutTag(std::vector<std::uint8_t>& out, const char* tag)
{
    out.insert(out.end(), tag, tag + 4);
}

// Rounds to the integer grid of a signed format whose full scale is `scale`, clipping.
std::int64_t Quantise(float sample, double scale)
{
    // NaN would pass through the clamp unchanged, and converting it to an integer is undefined, so
    // it becomes silence.
    if (std::isnan(sample))
        return 0;
    // The work is done in double because float cannot hold 2147483647. The top limit is one step
    // below full scale: at scale 32768, 1.0 gives 32767 and -1.0 gives -32768.
    double value = std::nearbyint(static_cast<double>(sample) * scale);
    return static_cast<std::int64_t>(std::clamp(value, -scale, scale - 1.0));
}

// Everything before the samples; reserves room for them too.
std::vector<std::uint8_t> Header(std::size_t sampleCount, int channels, int rate, WavFormat format, WavHeader header)
{
    if (channels < 1 || channels > 64 || rate < 1)
        throw WavError("bad channel count or rate for a WAV file");
    // An empty input passes and yields a file with an empty data chunk.
    if (sampleCount % static_cast<std::size_t>(channels) != 0)
        throw WavError("sample count is not a whole number of frames");
    const int sampleBytes = WavWriter::BytesPerSample(format);
    const bool isFloat = format == WavFormat::F32;
    const bool extensible = header == WavHeader::Extensible;
    const std::uint64_t dataBytes = std::uint64_t{sampleCount} * static_cast<std::uint64_t>(sampleBytes);
    // Non-PCM formats carry cbSize and a fact chunk (the sample-frame count).
    const std::uint32_t fmtBytes = extensible ? 40 : (isFloat ? 18 : 16);
    const bool fact = isFloat || extensible;
    // Counts all that follows the RIFF tag and size field, including the pad byte, which the data
    // chunk's own size leaves out. 100 mono S16 samples give 4 + 24 + 8 + 200 = 236. The sum is
    // 64-bit so that the limit check sees it before Put cuts it to four bytes.
    const std::uint64_t riffBytes = 4 + (8 + fmtBytes) + (fact ? 12 : 0) + 8 + dataBytes + (dataBytes & 1);
    if (riffBytes > std::numeric_limits<std::uint32_t>::max())
        throw WavError("too many samples for a WAV file");
    const std::uint16_t tag = isFloat ? WavWriter::kTagFloat : WavWriter::kTagPcm;
    const std::uint32_t blockAlign = static_cast<std::uint32_t>(channels * sampleBytes);

    std::vector<std::uint8_t> out;
    // The extra 8 bytes are the RIFF tag and size field.
    out.reserve(static_cast<std::size_t>(riffBytes) + 8);
    PutTag(out, "RIFF");
    Put(out, riffBytes, 4);
    PutTag(out, "WAVE");
    PutTag(out, "fmt ");
    Put(out, fmtBytes, 4);
    Put(out, extensible ? WavWriter::kTagExtensible : tag, 2);
    Put(out, static_cast<std::uint32_t>(channels), 2);
    Put(out, static_cast<std::uint32_t>(rate), 4);
    Put(out, std::uint64_t{static_cast<std::uint32_t>(rate)} * blockAlign, 4);
    Put(out, blockAlign, 2);
    Put(out, static_cast<std::uint32_t>(sampleBytes * 8), 2);
    if (extensible) {
        // Size of the extension: 2 bytes of valid bits, 4 of mask and 16 of GUID, which brings the
        // chunk to its 40 bytes.
        Put(out, 22, 2);
        Put(out, static_cast<std::uint32_t>(sampleBytes * 8), 2); // valid bits
        // Mono is front centre, not the front left that the general formula would give. Six
        // channels give 0x3F; above 18 there are no more defined speakers, so 0 assigns none.
        std::uint32_t mask = channels == 1 ? 0x4 : channels == 2 ? 0x3 : channels <= 18 ? (1u << channels) - 1 : 0;
        Put(out, mask, 4);
        Put(out, tag, 2);
        out.insert(out.end(), std::begin(WavWriter::kGuidTail), std::end(WavWriter::kGuidTail));
    } else if (isFloat) {
        Put(out, 0, 2);
    }
    if (fact) {
        PutTag(out, "fact");
        Put(out, 4, 4);
        // Counts frames, not samples: 200 stereo samples are 100.
        Put(out, sampleCount / static_cast<std::size_t>(channels), 4);
    }
    PutTag(out, "data");
    Put(out, dataBytes, 4);
    return out;
}

} // namespace

int WavWriter::BytesPerSample(WavFormat format)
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

std::vector<std::uint8_t> WavWriter::Encode(std::span<const float> samples, int channels, int rate, WavFormat format,
                                            WavHeader header)
{
    std::vector<std::uint8_t> out = Header(samples.size(), channels, rate, format, header);
    for (float sample : samples) {
        switch (format) {
        case WavFormat::U8:
            // 8-bit WAV is unsigned with silence at 128, so -1.0 is stored as 0 and 1.0 as 255.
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
            // Floats keep their exact bits, with no clipping and no replacement of NaN.
            Put(out, std::bit_cast<std::uint32_t>(sample), 4);
            break;
        }
    }
    // Chunks are padded to an even length.
    if (out.size() & 1)
        out.push_back(0);
    return out;
}

std::vector<std::uint8_t> WavWriter::Encode(std::span<const std::int16_t> samples, int channels, int rate)
{
    std::vector<std::uint8_t> out = Header(samples.size(), channels, rate, WavFormat::S16, WavHeader::Canonical);
    for (std::int16_t sample : samples)
        Put(out, static_cast<std::uint16_t>(sample), 2);
    return out;
}

void WavWriter::AppendSampler(std::vector<std::uint8_t>& wav, const SamplerInfo& sampler)
{
    // An even length puts the new chunk on the even offset that RIFF requires.
    if (wav.size() < 12 || wav.size() % 2 != 0)
        throw WavError("not an encoded WAV file");
    const double semitones = 69.0 + 12.0 * std::log2(sampler.pitch / 440.0);
    // Written as a negated range so that the NaN from a negative pitch is rejected too; zero gives
    // minus infinity.
    if (!(semitones >= 0.0 && semitones < 128.0))
        throw WavError("the pitch lies outside the MIDI notes");
    auto note = static_cast<std::uint32_t>(std::floor(semitones));
    double fraction = std::round(std::ldexp(semitones - note, 32));
    // Just below the next semitone the fraction can round up to 2^32, which four bytes would store
    // as 0, so it carries into the note. That can turn 127 into 128, hence the second check.
    if (fraction >= std::ldexp(1.0, 32)) {
        ++note;
        fraction = 0;
    }
    if (note > 127)
        throw WavError("the pitch lies outside the MIDI notes");
    PutTag(wav, "smpl");
    // Nine 4-byte fields, then one loop record of six.
    Put(wav, 36 + 24, 4);
    Put(wav, 0, 4); // manufacturer
    Put(wav, 0, 4); // product
    Put(wav, 0, 4); // sample period in ns: the format chunk's rate says it already
    Put(wav, note, 4);
    Put(wav, static_cast<std::uint64_t>(fraction), 4);
    Put(wav, 0, 4); // SMPTE format
    Put(wav, 0, 4); // SMPTE offset
    Put(wav, 1, 4); // loops
    Put(wav, 0, 4); // sampler data
    Put(wav, 0, 4); // cue point id
    Put(wav, 0, 4); // forward loop
    Put(wav, sampler.loopStart, 4);
    Put(wav, sampler.loopEnd, 4);
    Put(wav, 0, 4); // fraction of a frame
    Put(wav, 0, 4); // play count: for ever
    // The chunk added 68 bytes, so the size Header stored at offset 4 is replaced.
    const std::uint64_t riff = wav.size() - 8;
    if (riff > std::numeric_limits<std::uint32_t>::max())
        throw WavError("too many samples for a WAV file");
    for (int i = 0; i < 4; ++i)
        wav[4 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(riff >> (8 * i));
}

void WavWriter::Write(const std::filesystem::path& path, std::span<const std::uint8_t> bytes)
{
    std::filesystem::path temporary = path;
    temporary += ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        // Closing flushes the buffer, so the check below also catches errors that appear only
        // then.
        out.close();
        if (!out)
            throw WavError("cannot write " + temporary.string());
    }
    std::filesystem::rename(temporary, path);
}
