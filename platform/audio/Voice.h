#pragma once

#include "audio/SoundMemory.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

// The rate every output plays at; tones are decoded to it once, when they are loaded.
constexpr int kOutputRate = 48000;

// Mono 16-bit samples at kOutputRate, shared between a player and the output. Sixteen bits
// hold a reference tone with room to spare and keep the decoded tones small.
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
