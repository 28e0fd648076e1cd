// libFuzzer entry point for the tone-file path: arbitrary bytes are decoded as a WAV file
// (SDL's loader behind our own size and format checks) and, when they decode, played from
// the start and from the end through the mixer on a fake output; the same bytes, read as the body
// of a sampler chunk, must give a loop inside the sound or none, and it is played held.

#include "FakeOutput.h"
#include "audio/SamplerChunk.h"
#include "audio/WaveDecoder.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    auto sound = std::make_shared<SoundBuffer>();
    if (WaveDecoder::Decode(std::span<const std::uint8_t>(data, size), *sound)) {
        if (!sound->empty())
            std::abort(); // a refused file must leave nothing behind
        return 0;
    }
    if (sound->empty() || sound->size() > WaveDecoder::kMaxFrames)
        std::abort();

    FakeOutput output;
    if (output.Open())
        std::abort();
    std::uint64_t voice = 0;
    for (const std::size_t from : {std::size_t{0}, sound->size() - 1}) {
        output.Start(sound->data(), from, sound->size(), ++voice, {});
        output.Pull(512);
        output.Stop(voice);
    }
    const SamplerChunk sampler = SamplerChunk::Parse(std::span<const std::uint8_t>(data, size), sound->size());
    if (sampler.hasLoop) {
        if (sampler.loopStart >= sampler.loopEnd || sampler.loopEnd >= sound->size())
            std::abort();
        output.Start(sound->data(), 0, sampler.loopEnd + 1, ++voice, {.loopFrom = sampler.loopStart});
        output.Pull(4096);
        output.Stop(voice);
    }
    return 0;
}
