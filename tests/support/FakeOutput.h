#pragma once

#include "audio/OutputBackend.h"
#include "audio/VoiceMixer.h"

#include <cstdlib>
#include <memory>
#include <vector>

// Stands in for the sound server's stream or SDL's device behind the program's AudioOutput, in
// the unit tests and the fuzz targets (AudioProbe::UseOutput): the same mixer, rendered only
// when a test pulls samples as the audio thread would, and a record of what it was asked. On
// the sound server each of the counted calls takes the libpulse main loop's lock once, and each
// Start or Stop rewrites the server's queue.
class FakeOutput final : public OutputBackend {
public:
    struct StartCall {
        const Sample* samples = nullptr;
        std::size_t from = 0;
        std::size_t to = 0;
        VoiceOptions options;
    };
    struct Calls {
        int opens = 0;
        int lost = 0;
        int starts = 0;
        int stops = 0;
        int states = 0;
        int currents = 0;
        // The calls that would take the main loop's lock on the sound server.
        int Locks() const { return lost + starts + stops + states + currents; }
    };

    AudioError Open() override
    {
        ++calls.opens;
        if (refuseOpen)
            return refuseOpen;
        // A fresh stream: nothing of the last one sounds, and it consumes sound again.
        mixer_ = std::make_unique<VoiceMixer>();
        lost = false;
        open_ = true;
        return {};
    }
    void Close() override
    {
        open_ = false;
        mixer_->Stop();
    }
    bool IsOpen() const override { return open_; }
    bool Lost() override
    {
        ++calls.lost;
        return lost;
    }
    void Start(const Sample* samples, std::size_t from, std::size_t to, std::uint64_t voice,
               VoiceOptions options) override
    {
        // The output must never be asked for frames outside the span it was given.
        if (!open_ || from > to || (options.loopFrom != VoiceOptions::kNoLoop && options.loopFrom >= to))
            std::abort();
        ++calls.starts;
        mixer_->Start(samples, from, to, voice, options);
        starts.push_back({samples, from, to, options});
    }
    bool Stop(std::uint64_t voice) override
    {
        ++calls.stops;
        if (mixer_->Voice() != voice)
            return false;
        mixer_->Stop();
        return true;
    }
    VoiceState StateOf(std::uint64_t voice) override
    {
        ++calls.states;
        VoiceState state;
        state.current = mixer_->Voice() == voice;
        state.playing = state.current && mixer_->Playing();
        state.position = mixer_->Position();
        state.framesLeft = mixer_->FramesLeft();
        state.audible = mixer_->Audible();
        return state;
    }
    std::uint64_t CurrentVoice() override
    {
        ++calls.currents;
        return mixer_->Voice();
    }
    std::int64_t FirstCopyNanos() const override { return mixer_->FirstCopyNanos(); }

    // What the output plays next, as its audio thread would render it; silence once lost.
    std::vector<float> Pull(std::size_t frames)
    {
        std::vector<float> out(frames);
        if (!lost)
            mixer_->Render(out.data(), frames);
        return out;
    }
    // The Start of the voice that is sounding now, or nullptr.
    const StartCall* Sounding() const { return mixer_->Playing() && !starts.empty() ? &starts.back() : nullptr; }
    // The first frame of the voice started last, or nullptr.
    const Sample* Started() const { return starts.empty() ? nullptr : starts.back().samples + starts.back().from; }
    bool Audible() const { return mixer_->Audible(); }

    AudioError refuseOpen;
    bool lost = false;
    Calls calls;
    std::vector<StartCall> starts;

private:
    bool open_ = false;
    std::unique_ptr<VoiceMixer> mixer_ = std::make_unique<VoiceMixer>();
};
