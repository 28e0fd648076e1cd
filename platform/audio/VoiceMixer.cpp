#include "audio/VoiceMixer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <numbers>

void VoiceMixer::Start(const Sample* samples, std::size_t from, std::size_t to, std::uint64_t voice)
{
    CutToTail();
    samples_ = from < to ? samples : nullptr;
    position_ = from;
    end_ = to;
    voice_ = voice;
    firstCopyNanos_.store(0, std::memory_order_release);
}

void VoiceMixer::Stop()
{
    CutToTail();
}

void VoiceMixer::CutToTail()
{
    // Whatever is left of an earlier tail keeps fading under the new one, so cutting twice
    // in a row never jumps.
    std::array<float, kFadeFrames> next{};
    const std::size_t oldLeft = tailLength_ - tailPosition_;
    for (std::size_t i = 0; i < oldLeft; ++i)
        next[i] = tail_[tailPosition_ + i];
    std::size_t length = oldLeft;
    if (samples_) {
        const std::size_t n = std::min(kFadeFrames, end_ - position_);
        for (std::size_t i = 0; i < n; ++i) {
            const float gain = 0.5f
                + 0.5f * std::cos(std::numbers::pi_v<float> * static_cast<float>(i + 1) / static_cast<float>(kFadeFrames + 1));
            next[i] += samples_[position_ + i] * kSampleScale * gain;
        }
        length = std::max(length, n);
        samples_ = nullptr;
    }
    tail_ = next;
    tailLength_ = length;
    tailPosition_ = 0;
}

void VoiceMixer::Render(float* out, std::size_t frames) noexcept
{
    std::size_t done = 0;
    if (samples_) {
        if (firstCopyNanos_.load(std::memory_order_relaxed) == 0) {
            const auto now = std::chrono::steady_clock::now().time_since_epoch();
            firstCopyNanos_.store(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count(),
                                  std::memory_order_release);
        }
        done = std::min(frames, end_ - position_);
        const Sample* from = samples_ + position_;
        for (std::size_t i = 0; i < done; ++i)
            out[i] = from[i] * kSampleScale;
        position_ += done;
        if (position_ == end_)
            samples_ = nullptr;
    }
    std::fill(out + done, out + frames, 0.0f);
    const std::size_t tail = std::min(frames, tailLength_ - tailPosition_);
    for (std::size_t i = 0; i < tail; ++i)
        out[i] += tail_[tailPosition_ + i];
    tailPosition_ += tail;
}

void VoiceMixer::Save(Snapshot& to) const noexcept
{
    to.samples = samples_;
    to.position = position_;
    to.end = end_;
    to.voice = voice_;
    to.tail = tail_;
    to.tailLength = tailLength_;
    to.tailPosition = tailPosition_;
}

void VoiceMixer::Restore(const Snapshot& from) noexcept
{
    samples_ = from.samples;
    position_ = from.position;
    end_ = from.end;
    voice_ = from.voice;
    tail_ = from.tail;
    tailLength_ = from.tailLength;
    tailPosition_ = from.tailPosition;
}
