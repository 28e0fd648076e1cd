/*
 * Read walks the chunks of a WAV file, gathering the sample rate, the number of frames the data
 * holds and the body of the sampler chunk. Once the walk is over it hands the last two to Parse,
 * which works out a pitch and a loop counted in the file's own frames, and then moves that loop to
 * the output's rate. LimitTo checks the result once more against the length of a decoded sound.
 * What cannot be used leaves its field at the default instead of raising an error.
 */
#include "audio/SamplerChunk.h"

#include "audio/Voice.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

std::uint32_t GetU32(const std::uint8_t* p)
{
    // The top byte is widened before its shift: as a plain int, a value of 128 or more would run
    // into the sign bit.
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

std::uint16_t GetU16(const std::uint8_t* p)
{
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

constexpr std::size_t kHeaderBytes = 36;
constexpr std::size_t kLoopBytes = 24;
constexpr std::uint32_t kForwardLoop = 0;

} // namespace

SamplerChunk SamplerChunk::Parse(std::span<const std::uint8_t> body, std::uint64_t frames)
{
    SamplerChunk chunk;
    if (body.size() < kHeaderBytes)
        return chunk;
    const std::uint8_t* p = body.data();
    const std::uint64_t loops = GetU32(p + 28);
    const std::uint64_t samplerData = GetU32(p + 32);
    // Counts that claim more than the chunk holds mean it cannot be trusted at all; in 64 bits
    // neither product nor sum can wrap.
    if (loops * kLoopBytes + samplerData > body.size() - kHeaderBytes)
        return chunk;
    const std::uint32_t note = GetU32(p + 12);
    // The fraction is in units of 1/2^32 semitone, so 0x80000000 adds half a semitone. Note 69
    // with no fraction gives 440 Hz, note 81 gives 880 Hz.
    if (note <= kHighestNote) {
        const double semitones
            = static_cast<double>(note) - 69.0 + std::ldexp(static_cast<double>(GetU32(p + 16)), -32);
        chunk.pitch = 440.0 * std::exp2(semitones / 12.0);
    }
    for (std::uint64_t i = 0; i < loops; ++i) {
        const std::uint8_t* loop = p + kHeaderBytes + i * kLoopBytes;
        if (GetU32(loop + 4) != kForwardLoop)
            continue;
        const std::uint64_t start = GetU32(loop + 8);
        const std::uint64_t end = GetU32(loop + 12);
        // The end is inclusive: with 100 frames, a loop from 0 to 99 passes and one from 0 to 100
        // does not.
        if (start < end && end < frames) {
            chunk.hasLoop = true;
            chunk.loopStart = static_cast<std::size_t>(start);
            chunk.loopEnd = static_cast<std::size_t>(end);
        }
        // Only the first forward loop counts, whether it can be used or not.
        break;
    }
    return chunk;
}

SamplerChunk SamplerChunk::Read(SoundFile& file)
{
    std::array<std::uint8_t, 12> riff;
    if (file.ReadAt(riff.data(), riff.size(), 0) != static_cast<std::int64_t>(riff.size())
        || std::memcmp(riff.data(), "RIFF", 4) != 0 || std::memcmp(riff.data() + 8, "WAVE", 4) != 0)
        return {};
    std::uint32_t rate = 0;
    std::uint32_t frameBytes = 0;
    std::uint64_t frames = 0;
    bool haveData = false;
    std::vector<std::uint8_t> smpl;
    const std::uint64_t size = file.Size();
    for (std::uint64_t pos = 12; size - pos >= 8;) {
        std::array<std::uint8_t, 8> header;
        if (file.ReadAt(header.data(), header.size(), pos) != static_cast<std::int64_t>(header.size()))
            break;
        const std::uint64_t length = GetU32(header.data() + 4);
        const std::uint64_t available = std::min(length, size - pos - 8);
        if (std::memcmp(header.data(), "fmt ", 4) == 0 && available >= 16 && rate == 0) {
            std::array<std::uint8_t, 16> format;
            if (file.ReadAt(format.data(), format.size(), pos + 8) != static_cast<std::int64_t>(format.size()))
                return {};
            rate = GetU32(format.data() + 4);
            frameBytes = GetU16(format.data() + 12);
        } else if (std::memcmp(header.data(), "data", 4) == 0 && !haveData) {
            haveData = true;
            // The frame size comes from the fmt chunk, so data met before it counts as 0 frames,
            // and Parse then refuses every loop but still gives the pitch.
            frames = frameBytes ? available / frameBytes : 0;
        } else if (std::memcmp(header.data(), "smpl", 4) == 0 && smpl.empty() && available <= kMaxBytes) {
            smpl.resize(static_cast<std::size_t>(available));
            if (file.ReadAt(smpl.data(), smpl.size(), pos + 8) != static_cast<std::int64_t>(smpl.size()))
                return {};
        }
        // Chunks are padded to an even length.
        pos += 8 + length + (length & 1);
        // A length reaching past the end of the file would make size - pos wrap to a huge number
        // in the loop's condition.
        if (pos > size)
            break;
    }
    if (smpl.empty() || rate == 0)
        return {};
    // Parsing waits for the end of the walk, as the sampler chunk may come before the data chunk.
    SamplerChunk chunk = Parse(smpl, frames);
    if (chunk.hasLoop && rate != kOutputRate) {
        // The decoder converts the file to the output's rate; a loop keeps its frames only where
        // both of its ends fall on whole frames there.
        const std::uint64_t out = kOutputRate;
        const std::uint64_t start = chunk.loopStart * out;
        // The end is converted as the frame after the loop. From 44100 to 48000 Hz, frames 441 to
        // 881 become 480 to 959.
        const std::uint64_t end = (chunk.loopEnd + 1) * out;
        chunk.hasLoop = start % rate == 0 && end % rate == 0;
        chunk.loopStart = static_cast<std::size_t>(start / rate);
        chunk.loopEnd = static_cast<std::size_t>(end / rate - 1);
    }
    return chunk;
}

void SamplerChunk::LimitTo(std::size_t frames)
{
    if (hasLoop && loopEnd >= frames)
        hasLoop = false;
}
