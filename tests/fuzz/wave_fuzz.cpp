// libFuzzer entry point for the tone-file path: arbitrary bytes are decoded as a WAV file
// (SDL's loader behind our own size and format checks) and, when they decode, played from
// start to end through the wave-audio device on a silent output.

#include "SilentSink.h"
#include "media/WaveDecoder.h"
#include "media/WaveDevice.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    auto sound = std::make_shared<SoundBuffer>();
    if (WaveDecoder::Decode(std::span<const std::uint8_t>(data, size), *sound) != MciErr::None) {
        if (!sound->empty())
            std::abort(); // a refused file must leave nothing behind
        return 0;
    }
    if (sound->empty() || sound->size() > WaveDecoder::kMaxFrames)
        std::abort();

    SilentSink sink;
    WaveDevice device(sink, sound);
    device.Play();
    device.Rewind();
    device.Play();
    device.Stop();
    return 0;
}
