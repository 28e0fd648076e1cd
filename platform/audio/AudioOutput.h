#pragma once

#include "audio/Voice.h"
#include "audio/SdlOutput.h"
#include "audio/SoundServer.h"
#include "core/LoopTimers.h"

#include <chrono>
#include <cstdint>
#include <memory>

// The program's one audio output. It plays through the desktop's sound server when one runs
// (PulseOutput; on Windows the audio engine, WasapiOutput) and through SDL otherwise
// (SdlOutput): on plain ALSA, where the engine's stream cannot be opened, and whenever
// SDL_AUDIODRIVER names a driver other than the sound server's.
//
// An open output keeps a thread of its own awake, so it is opened on the first press and
// closed again a grace period after the last sound has ended; a press within the grace
// reuses it and pays nothing. The closing runs from a LoopTimers deadline on the GUI thread.
// The connection to a sound server is made earlier, as soon as the GUI thread's loop runs,
// and kept without a thread, so that the first press does not wait for it.
//
// A press is a Stop of the old voice followed, in the same turn of the GUI thread, by the Start
// of the new one. The output is asked for one step only: a Stop waits for the end of the turn,
// and a Start before then takes its place, fading the old voice out in the same rewrite of the
// sound server's queue. A Stop that nothing follows cuts at the end of the turn.
// All methods are for the GUI thread.
class AudioOutput final {
public:
    static constexpr int kPeriodFrames = SdlOutput::kPeriodFrames;
    static constexpr std::chrono::milliseconds kDefaultGrace{8000};

    static AudioOutput& Instance();

    ~AudioOutput();
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;

    // Connects to the sound server from the GUI thread's loop, once it runs: after the window
    // has shown, so that start-up does not wait for it.
    void PrepareSoon();
    // Makes sure the output can play, opening or reopening it; false, or why it cannot.
    AudioError Acquire();
    // Plays (*samples)[from, to) from now on, replacing any voice; sets `voice` to its id. The
    // buffer keeps alive whatever `options.ready` points into.
    AudioError Start(std::shared_ptr<const SoundBuffer> samples, std::size_t from, std::size_t to, std::uint64_t& voice,
                     VoiceOptions options = {});
    // Cuts the voice off at the end of the GUI thread's turn, if it is still the current one.
    void Stop(std::uint64_t voice);
    // Carries out at once a Stop that waits for the end of the turn: for a player going away,
    // whose turn may never end, as when the program exits.
    void Settle();
    VoiceState Query(std::uint64_t voice);

    bool IsOpen() const { return active_ != nullptr && active_->IsOpen(); }
    // Closes the output now. The program calls this before shutting SDL down.
    void Shutdown();

private:
    friend class AudioProbe;

    // How long the output stays open after the sound ends; tests shorten it.
    static std::chrono::milliseconds grace_;

    AudioOutput() = default;

    AudioError OpenDevice();
    void CloseDevice();
    bool DeviceLost();
    // Puts the deadline `grace` after `framesLeft` of sound and a fade from now.
    void ScheduleRelease(std::size_t framesLeft);
    void Reschedule(LoopTimers::Clock::time_point when);
    // Cuts the voice whose Stop waited for the end of the turn, or lets the output go.
    void OnDeadline();
    void StopNow();

    SdlOutput sdl_;
    std::unique_ptr<OutputBackend> server_ = MakeSoundServerOutput();
    // A test's fake, used instead of both while set.
    OutputBackend* standIn_ = nullptr;
    OutputBackend* active_ = nullptr;
    std::shared_ptr<const SoundBuffer> current_;
    std::uint64_t nextVoice_ = 1;
    // The voice started last on the open output, and whether a Stop waits for the end of the turn.
    std::uint64_t voice_ = 0;
    bool stopping_ = false;
    // The voice that was current when the output was last let go, and where it stood then.
    std::uint64_t closedVoice_ = 0;
    VoiceState closed_;
    // The release deadline, or the end of the turn while a Stop waits.
    std::uint64_t timer_ = 0;
    std::uint64_t prepare_ = 0;
    std::uint64_t deviceOpens_ = 0;
};
