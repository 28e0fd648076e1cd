#pragma once

#include "audio/SoundFile.h"

#include <cstddef>
#include <cstdint>
#include <span>

// What a WAV file's sampler chunk ("smpl") says about its sound: the pitch it sounds at (the
// MIDI unity note and the fraction of a semitone above it) and its first forward loop. Whatever
// the chunk holds that cannot be trusted is left out: a file whose chunk is broken plays as
// one without a chunk.
struct SamplerChunk {
    // MIDI notes stop at 127 (12.5 kHz); a unity note above that names no pitch at all.
    static constexpr std::uint32_t kHighestNote = 127;
    // Only so much of a chunk is read: a handful of loops and the sampler's own data.
    static constexpr std::size_t kMaxBytes = 64 * 1024;

    // In Hz; 0 when the file names none.
    double pitch = 0;
    bool hasLoop = false;
    // The loop's first and last frame (the last one plays too, as the format has it).
    std::size_t loopStart = 0;
    std::size_t loopEnd = 0;

    // Reads the body of a smpl chunk of a file whose data holds `frames` frames. A loop must
    // lie inside them and hold at least two frames.
    static SamplerChunk Parse(std::span<const std::uint8_t> body, std::uint64_t frames);

    // Finds and reads the chunk of an open WAV file, with its loop in frames of the output's
    // rate (kOutputRate): a loop that does not fall on whole frames there is left
    // out. Reads only chunk headers and the chunks it needs; nothing when the file has none.
    static SamplerChunk Read(SoundFile& file);

    // Keeps the loop only where it lies inside a decoded sound of `frames` frames.
    void LimitTo(std::size_t frames);
};
