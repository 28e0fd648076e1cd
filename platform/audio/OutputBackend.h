#pragma once

#include "audio/AudioError.h"
#include "audio/Voice.h"

#include <cstddef>
#include <cstdint>

// One way of getting sound out: an SDL audio device or a stream on the desktop's sound
// server (tests put a fake in their place with AudioProbe::UseOutput). AudioOutput picks one
// and does the rest (voice ids, keeping buffers alive, closing after a grace). There is a
// single voice: starting a new one fades out the last. All calls come from the GUI thread.
class OutputBackend {
public:
    virtual ~OutputBackend() = default;

    // Gets ready ahead of the first Open where that makes it quicker, keeping no thread.
    virtual void Prepare() {}
    virtual AudioError Open() = 0;
    // Silences and closes at once; nothing of the output keeps running afterwards. What
    // Prepare made may be kept for the next Open.
    virtual void Close() = 0;
    // Closes, and lets go of all that was kept for the next Open.
    virtual void Disconnect() { Close(); }
    virtual bool IsOpen() const = 0;
    // The output was open but stopped consuming sound (its server went away).
    virtual bool Lost() = 0;
    // The last Open failed because the server answered too late; nothing else would do better.
    virtual bool ServerHung() const { return false; }
    // Plays samples[from, to) from now on, fading out whatever sounded.
    virtual void Start(const Sample* samples, std::size_t from, std::size_t to, std::uint64_t voice,
                       VoiceOptions options)
        = 0;
    // Cuts the current voice off with a short fade, if `voice` is still the current one; the
    // output no longer refers to its samples afterwards. False when it was not current.
    virtual bool Stop(std::uint64_t voice) = 0;
    // Where `voice` stands in what is being heard now; `lost` is left to the caller.
    virtual VoiceState StateOf(std::uint64_t voice) = 0;
    // The voice started last (0 before the first).
    virtual std::uint64_t CurrentVoice() = 0;
    // When the output first rendered samples of the voice started last (steady_clock
    // nanoseconds), or 0 when it has not yet.
    virtual std::int64_t FirstCopyNanos() const = 0;
};
