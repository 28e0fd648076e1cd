#pragma once

#include "audio/AudioError.h"
#include "audio/SoundMemory.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

// Mono 16-bit samples at AudioSink::kSampleRate, shared between a player and the output.
// Sixteen bits hold a reference tone with room to spare and keep the decoded tones small.
using Sample = std::int16_t;
using SoundBuffer = std::vector<Sample, SoundAllocator<Sample>>;
constexpr float kSampleScale = 1.0f / 32768.0f;

// How a voice plays beyond its plain span of samples.
struct VoiceOptions {
    static constexpr std::size_t kNoLoop = std::numeric_limits<std::size_t>::max();
    // A held voice goes back to this frame each time it reaches the end of its span, and sounds
    // until it is stopped; kNoLoop (or a frame not before the end) plays the span once.
    std::size_t loopFrom = kNoLoop;
    // For a sound that a worker thread is still writing: the frames before this count are final,
    // and the voice plays nothing past them. Null when the whole buffer is final.
    const std::atomic<std::size_t>* ready = nullptr;
};

// Where the media player sends its sound. The program has one, AudioOutput (the sound server,
// or SDL); tests put a fake in its place (AudioProbe). All calls come from the GUI thread.
// There is a single voice: starting a new one cuts off the last.
class AudioSink {
public:
    static constexpr int kSampleRate = 48000;

    // Where a voice stands in what is being heard now.
    struct VoiceState {
        // False when another voice has since taken the output.
        bool current = false;
        bool playing = false;
        // The voice's frame in its buffer; meaningful only while `current`.
        std::size_t position = 0;
        std::size_t framesLeft = 0;
        // Anything at all, a fade-out included, still sounds from there on.
        bool audible = false;
        // The output stopped consuming sound (the sound server went away).
        bool lost = false;
    };

    // Where sounds play: AudioOutput, or the fake a test put in its place.
    static AudioSink& Current();

    virtual ~AudioSink() = default;

    // Makes sure the output can play, opening or reopening it; false, or why it cannot.
    virtual AudioError Acquire() = 0;
    // Plays (*samples)[from, to) from now on, replacing any voice; sets `voice` to its id. The
    // buffer keeps alive whatever `options.ready` points into.
    virtual AudioError Start(std::shared_ptr<const SoundBuffer> samples, std::size_t from, std::size_t to,
                             std::uint64_t& voice, VoiceOptions options = {})
        = 0;
    // Cuts the voice off within a few milliseconds, if it is still the current one.
    virtual void Stop(std::uint64_t voice) = 0;
    // Carries out at once a Stop that waits for the end of the GUI thread's turn (AudioOutput):
    // for a player going away, whose turn may never end, as when the program exits.
    virtual void Settle() {}
    virtual VoiceState Query(std::uint64_t voice) = 0;

private:
    friend class AudioProbe;

    // Takes the output's place for Current() while set.
    static AudioSink* standIn_;
};
