#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "audio/Voice.h"

// The sound that an audio callback renders: one voice reading a buffer of mono samples,
// plus a short fade-out tail of the voice that was cut off last. The mixer does no locking
// of its own; its owner serialises Render with the other calls (SDL's device lock, or a
// single thread in tests). Render never allocates, blocks or throws.
//
// The mixer never owns the samples: the owner keeps the buffer alive while it is the
// current voice, and may free it as soon as Start or Stop returns, because a cut-off
// voice is copied into the tail first.
class VoiceMixer {
public:
    // 3 ms at 48 kHz, on a raised cosine: the old tone is 40 dB down before the attack of a new
    // one is heard at all (bench row "cut"), and the fade starts and ends without a corner, so
    // even the lowest tone does not click.
    static constexpr std::size_t kFadeFrames = 144;

    // Replaces the current voice (fading out whatever still sounded) with samples[from, to),
    // looped or still being written as `options` says.
    void Start(const Sample* samples, std::size_t from, std::size_t to, std::uint64_t voice, VoiceOptions options = {});
    // Cuts the current voice off with a short fade; it no longer refers to its samples.
    void Stop();
    void Render(float* out, std::size_t frames) noexcept;

    std::uint64_t Voice() const { return voice_; }
    bool Playing() const { return samples_ != nullptr; }
    // Where the current (or last) voice is in its buffer: the next frame it will render.
    std::size_t Position() const { return position_; }
    // For a looping voice, the frames left before it next goes back to its loop.
    std::size_t FramesLeft() const { return samples_ ? end_ - position_ : 0; }
    // How many of the next `frames` frames Render can produce before the voice has to wait
    // for its writer; all of them when it never will.
    std::size_t Renderable(std::size_t frames) const noexcept;
    // True while anything at all is still to be heard, tail included.
    bool Audible() const { return samples_ != nullptr || tailPosition_ < tailLength_; }

    // Everything Render depends on, so that an output that renders ahead of what is heard can
    // go back to an earlier point and render it again differently.
    struct Snapshot {
        const Sample* samples = nullptr;
        std::size_t position = 0;
        std::size_t end = 0;
        std::uint64_t voice = 0;
        std::size_t loopFrom = VoiceOptions::kNoLoop;
        const std::atomic<std::size_t>* ready = nullptr;
        std::array<float, kFadeFrames> tail{};
        std::size_t tailLength = 0;
        std::size_t tailPosition = 0;
    };
    void Save(Snapshot& to) const noexcept;
    void Restore(const Snapshot& from) noexcept;

    // When Render first copied frames of the current voice, in steady_clock nanoseconds;
    // 0 until then. For latency measurements.
    std::int64_t FirstCopyNanos() const { return firstCopyNanos_.load(std::memory_order_acquire); }

private:
    void CutToTail();
    // Where the voice can read up to now without waiting for its writer.
    std::size_t Readable() const noexcept;
    bool Loops() const noexcept { return loopFrom_ < end_; }

    const Sample* samples_ = nullptr;
    std::size_t position_ = 0;
    std::size_t end_ = 0;
    std::uint64_t voice_ = 0;
    std::size_t loopFrom_ = VoiceOptions::kNoLoop;
    const std::atomic<std::size_t>* ready_ = nullptr;
    std::array<float, kFadeFrames> tail_{};
    std::size_t tailLength_ = 0;
    std::size_t tailPosition_ = 0;
    std::atomic<std::int64_t> firstCopyNanos_{0};
};
