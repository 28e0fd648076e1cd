#pragma once

#include "media/AudioSink.h"
#include "media/MciErrors.h"

#include <cstddef>
#include <cstdint>

// One way of getting sound out: an SDL audio device or a stream on the desktop's sound
// server. AudioOutput picks one and does the rest (voice ids, keeping buffers alive, closing
// after a grace). All calls come from the GUI thread.
class OutputBackend {
public:
    struct VoiceAt {
        // False when another voice has since been started.
        bool current = false;
        bool playing = false;
        // The voice's frame in its buffer.
        std::size_t position = 0;
        std::size_t framesLeft = 0;
        // Anything at all, a fade-out included, still sounds from there on.
        bool audible = false;
    };

    virtual ~OutputBackend() = default;

    virtual MciError Open() = 0;
    // Silences and closes at once; nothing of the output keeps running afterwards.
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;
    // The output was open but stopped consuming sound (its server went away).
    virtual bool Lost() = 0;
    // The last Open failed because the server answered too late; nothing else would do better.
    virtual bool ServerHung() const { return false; }
    // Plays samples[from, to) from now on, fading out whatever sounded.
    virtual void Start(const Sample* samples, std::size_t from, std::size_t to, std::uint64_t voice) = 0;
    // Cuts the current voice off with a short fade, if `voice` is still the current one; the
    // output no longer refers to its samples afterwards. False when it was not current.
    virtual bool Stop(std::uint64_t voice) = 0;
    // Where `voice` stands in what is being heard now.
    virtual VoiceAt StateOf(std::uint64_t voice) = 0;
    // The voice started last (0 before the first).
    virtual std::uint64_t CurrentVoice() = 0;
    // When samples of the voice started last were first rendered (steady_clock ns), or 0.
    virtual std::int64_t FirstCopyNanos() const = 0;
};
