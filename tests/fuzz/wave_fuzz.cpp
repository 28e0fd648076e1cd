// libFuzzer entry point for the tone-file path: arbitrary bytes are decoded as a WAV file
// (SDL's loader behind our own size and format checks) and, when they decode, played from
// the start and from the end through the mixer on a fake output.

#include "FakeAudioSink.h"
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

    FakeAudioSink sink;
    std::uint64_t voice = 0;
    for (const std::size_t from : {std::size_t{0}, sound->size() - 1}) {
        sink.Start(sound, from, sound->size(), voice);
        sink.Pull(512);
        sink.Stop(voice);
    }
    return 0;
}
