#pragma once

#include "audio/AudioSink.h"
#include "audio/VoiceMixer.h"

#include <cstdlib>
#include <vector>

// Stands in for the real output in the unit tests and the fuzz targets: the same mixer,
// rendered only when a test pulls samples as the audio callback would, and a record of what
// the player asked for. It aborts when asked for frames outside the sound, which a player
// must never do.
class FakeAudioSink final : public AudioSink {
public:
    struct StartCall {
        std::shared_ptr<const SoundBuffer> samples;
        std::size_t from = 0;
        std::size_t to = 0;
        VoiceOptions options;
    };

    AudioError Acquire() override
    {
        ++acquires;
        return refuseAcquire;
    }

    AudioError Start(std::shared_ptr<const SoundBuffer> samples, std::size_t from, std::size_t to, std::uint64_t& voice,
                     VoiceOptions options = {}) override
    {
        if (from > to || to > samples->size())
            std::abort();
        if (options.loopFrom != VoiceOptions::kNoLoop && options.loopFrom >= to)
            std::abort();
        if (refuseStart)
            return refuseStart;
        voice = nextVoice_++;
        mixer_.Start(samples->data(), from, to, voice, options);
        starts.push_back({samples, from, to, options});
        current_ = std::move(samples);
        return {};
    }

    void Stop(std::uint64_t voice) override
    {
        if (mixer_.Voice() != voice)
            return;
        mixer_.Stop();
        current_.reset();
    }

    VoiceState Query(std::uint64_t voice) override
    {
        VoiceState state;
        state.current = mixer_.Voice() == voice;
        state.playing = state.current && mixer_.Playing();
        state.position = mixer_.Position();
        state.lost = lost;
        return state;
    }

    std::vector<float> Pull(std::size_t frames)
    {
        std::vector<float> out(frames);
        if (!lost)
            mixer_.Render(out.data(), frames);
        return out;
    }

    // The buffer of the voice that is sounding now, or nullptr.
    const SoundBuffer* Sounding() const { return mixer_.Playing() ? current_.get() : nullptr; }

    AudioError refuseAcquire;
    AudioError refuseStart;
    bool lost = false;
    int acquires = 0;
    std::vector<StartCall> starts;

private:
    VoiceMixer mixer_;
    std::shared_ptr<const SoundBuffer> current_;
    std::uint64_t nextVoice_ = 1;
};
