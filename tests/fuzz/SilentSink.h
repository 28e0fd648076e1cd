#pragma once

#include "media/AudioSink.h"

#include <cstdlib>

// An output that never opens a device, so fuzzed inputs that play a tone stay silent. It
// aborts when asked for frames outside the sound, which the device must never do.
class SilentSink final : public AudioSink {
public:
    MciError Acquire() override { return MciErr::None; }
    MciError Start(std::shared_ptr<const SoundBuffer> samples, std::size_t from, std::size_t to,
                   std::uint64_t& voice) override
    {
        if (from > to || to > samples->size())
            std::abort();
        voice = ++last_;
        return MciErr::None;
    }
    void Stop(std::uint64_t) override { }
    VoiceState Query(std::uint64_t voice) override
    {
        VoiceState state;
        state.current = voice == last_;
        return state;
    }

private:
    std::uint64_t last_ = 0;
};
