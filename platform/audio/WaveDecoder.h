#pragma once

#include "core/String.h"
#include "audio/Voice.h"
#include "audio/SamplerChunk.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

// Turns a WAV file into the output's sample format: mono 16-bit at kOutputRate.
// Reading never blocks on what is not a regular file and never reads without bound, so the
// GUI thread can call it.
class WaveDecoder {
public:
    // Far above any tone a tuner plays, far below what would exhaust memory.
    static constexpr std::size_t kMaxFileBytes = std::size_t{64} << 20;
    static constexpr std::size_t kMaxFrames = std::size_t{10} * 60 * kOutputRate;
    // What SDL's decoder may make of a file before it is converted: no more than the largest file.
    static constexpr std::size_t kMaxDecodedBytes = kMaxFileBytes;

    // Loads the file; on failure returns why and leaves `out` empty. A file that has not
    // changed since it was last loaded (same inode, size and times) is not decoded again.
    static AudioError Load(const String& path, std::shared_ptr<const SoundBuffer>& out);
    // The same, with what the file's sampler chunk says of the sound (its pitch and loop).
    static AudioError Load(const String& path, std::shared_ptr<const SoundBuffer>& out, SamplerChunk& sampler);

    // Decodes the bytes of a whole WAV file.
    static AudioError Decode(std::span<const std::uint8_t> bytes, SoundBuffer& out);

private:
    friend class AudioProbe;

    static void ClearCache();
};
