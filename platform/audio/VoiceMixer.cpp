/*
 * Turns one voice's 16-bit samples into float blocks and fades out whatever was cut off before it.
 * Start and Stop both go through CutToTail, which mixes the old voice's next frames into a tail
 * array while its samples can still be read. Render then writes the voice, pads with silence and
 * adds the tail on top. Readable bounds these reads by what a writer thread has published, and
 * Save and Restore copy the playing state so that frames can be rendered a second time.
 */
#include "audio/VoiceMixer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <numbers>

void VoiceMixer::Start(const Sample* samples, std::size_t from, std::size_t to, std::uint64_t voice,
                       VoiceOptions options)
{
    // Has to run before the fields below change, because it reads the old voice's position, end,
    // loop and ready count.
    CutToTail();
    // An empty span plays nothing, yet voice_ still takes the new number, so Voice() names it
    // while Playing() is false.
    samples_ = from < to ? samples : nullptr;
    position_ = from;
    end_ = to;
    voice_ = voice;
    loopFrom_ = options.loopFrom;
    ready_ = options.ready;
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
        const std::size_t readable = Readable();
        std::size_t n = 0;
        for (std::size_t at = position_; n < kFadeFrames; ++n, ++at) {
            if (at == end_ && Loops())
                at = loopFrom_;
            if (at >= readable)
                break;
            // The gain falls from about 0.9999 at n = 0 to about 0.0001 at n = 143; dividing by
            // 145 keeps both exact end points, 1 and 0, out of the fade.
            const float gain = 0.5f
                + 0.5f
                    * std::cos(std::numbers::pi_v<float> * static_cast<float>(n + 1)
                               / static_cast<float>(kFadeFrames + 1));
            next[n] += samples_[at] * kSampleScale * gain;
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
        const std::size_t readable = Readable();
        while (done < frames) {
            // With a loop from 100, an end of 300 and the position at 250, a block of 120 frames
            // copies 50, wraps to 100 and copies 70 more, stopping at 170.
            if (position_ == end_ && Loops())
                position_ = loopFrom_;
            // The inner min keeps the unsigned subtraction from wrapping when the position is
            // still ahead of what the writer has finished.
            const std::size_t n = std::min(frames - done, readable - std::min(position_, readable));
            if (n == 0)
                break;
            const Sample* from = samples_ + position_;
            for (std::size_t i = 0; i < n; ++i)
                out[done + i] = from[i] * kSampleScale;
            position_ += n;
            done += n;
        }
        // A voice whose writer has fallen behind waits where it is, silent, for the rest of
        // this block; one that has played its last frame is done.
        if (position_ == end_ && !Loops())
            samples_ = nullptr;
    }
    // The silence has to be written before the tail is added, since the tail may outlast the
    // voice.
    std::fill(out + done, out + frames, 0.0f);
    const std::size_t tail = std::min(frames, tailLength_ - tailPosition_);
    for (std::size_t i = 0; i < tail; ++i)
        out[i] += tail_[tailPosition_ + i];
    tailPosition_ += tail;
}

std::size_t VoiceMixer::Renderable(std::size_t frames) const noexcept
{
    // A voice is only held back while its writer has not reached the end; a loop goes back
    // to its start only once everything is written.
    const std::size_t readable = Readable();
    if (!samples_ || readable == end_)
        return frames;
    // At position 500 with 600 of 1000 frames written, a request for 480 gives 100.
    return std::min(frames, readable - std::min(position_, readable));
}

std::size_t VoiceMixer::Readable() const noexcept
{
    // The acquire load makes the samples visible that were written before a matching release store
    // of the count.
    return ready_ ? std::min(end_, ready_->load(std::memory_order_acquire)) : end_;
}

void VoiceMixer::Save(Snapshot& to) const noexcept
{
    to.samples = samples_;
    to.position = position_;
    to.end = end_;
    to.voice = voice_;
    to.loopFrom = loopFrom_;
    to.ready = ready_;
    to.tail = tail_;
    to.tailLength = tailLength_;
    to.tailPosition = tailPosition_;
}

// firstCopyNanos_ is not part of a snapshot, so rendering again keeps the first time. The pointers
// are copied as they are, so what they point to must still exist.
void VoiceMixer::Restore(const Snapshot& from) noexcept
{
    samples_ = from.samples;
    position_ = from.position;
    end_ = from.end;
    voice_ = from.voice;
    loopFrom_ = from.loopFrom;
    ready_ = from.ready;
    tail_ = from.tail;
    tailLength_ = from.tailLength;
    tailPosition_ = from.tailPosition;
}
