/*
 * Renders a mixer's output as one stream of counted frames that can be taken back and rendered
 * again. Rendering moves the write index forward and saves the mixer's state in a ring of marks at
 * each block boundary. A rewind restores the newest mark at or before its target and renders up to
 * it, and a Start or Stop made then takes effect at that frame. StateOf reads the same marks to
 * tell where a voice stands at an earlier index.
 */
#include "audio/StreamRenderer.h"

#include <algorithm>
#include <cmath>
#include <iterator>

void StreamRenderer::Reset() noexcept
{
    mixer_.Restore(VoiceMixer::Snapshot{});
    writeIndex_ = 0;
    writtenEnd_ = 0;
    decided_ = 0;
    startFrom_ = startTo_ = 0;
    count_ = 0;
    newest_ = 0;
    // Leaves one mark at frame 0, so count_ is at least 1 from here on and looking up the oldest
    // mark cannot wrap below zero.
    MarkHere();
}

const StreamRenderer::Mark& StreamRenderer::MarkAt(std::size_t age) const noexcept
{
    // Adding the ring's size first keeps the unsigned difference from wrapping: newest_ 2 and age
    // 5 give slot 125.
    return marks_[(newest_ + kHistoryBlocks - age) % kHistoryBlocks];
}

void StreamRenderer::MarkHere() noexcept
{
    // A full ring overwrites its oldest mark, which shortens how far back a rewind can go.
    if (count_ == 0 || MarkAt(0).index != writeIndex_) {
        newest_ = (newest_ + 1) % kHistoryBlocks;
        count_ = std::min(count_ + 1, kHistoryBlocks);
    }
    Mark& mark = marks_[newest_];
    mark.index = writeIndex_;
    mixer_.Save(mark.state);
}

const StreamRenderer::Mark& StreamRenderer::MarkAtOrBefore(std::uint64_t index) const noexcept
{
    for (std::size_t age = 0; age + 1 < count_; ++age) {
        if (MarkAt(age).index <= index)
            return MarkAt(age);
    }
    return MarkAt(count_ - 1);
}

void StreamRenderer::Render(float* out, std::size_t frames) noexcept
{
    if (count_ == 0)
        Reset();
    for (std::size_t done = 0; done < frames;) {
        // Stops at each block boundary so that a mark can be made there: 1000 frames from index
        // 500 go as 460, 480 and 60.
        const std::size_t n = std::min(frames - done, kBlockFrames - writeIndex_ % kBlockFrames);
        mixer_.Render(out + done, n);
        writeIndex_ += n;
        done += n;
        if (writeIndex_ % kBlockFrames == 0)
            MarkHere();
    }
}

void StreamRenderer::Render(Sample* out, std::size_t frames) noexcept
{
    float block[256];
    while (frames > 0) {
        const std::size_t n = std::min(frames, std::size(block));
        Render(block, n);
        for (std::size_t i = 0; i < n; ++i) {
            // Full scale, 1.0, would scale to 32768, one more than a 16-bit sample holds.
            const float scaled = std::clamp(block[i] * 32768.0f, -32768.0f, 32767.0f);
            out[i] = static_cast<Sample>(std::lrint(scaled));
        }
        out += n;
        frames -= n;
    }
}

std::uint64_t StreamRenderer::RewindTo(std::uint64_t index) noexcept
{
    if (count_ == 0)
        Reset();
    index = std::max({index, decided_, MarkAt(count_ - 1).index});
    // Taken before the index moves back, or FramesToRewrite would forget the frames already
    // rendered.
    writtenEnd_ = std::max(writtenEnd_, writeIndex_);
    if (index < writeIndex_) {
        // With marks at 480, 960 and 1440, a target of 1000 drops the last, restores 960 and
        // renders 40 frames to scratch.
        while (count_ > 1 && MarkAt(0).index > index) {
            newest_ = (newest_ + kHistoryBlocks - 1) % kHistoryBlocks;
            --count_;
        }
        mixer_.Restore(MarkAt(0).state);
        writeIndex_ = MarkAt(0).index;
    }
    // What lies between the mark and the target (or was never written, when the consumer
    // ran ahead) is rendered and dropped, so that the voices keep time with the stream.
    constexpr std::uint64_t kMaxSkip = std::uint64_t{kHistoryBlocks} * kBlockFrames;
    // A gap over 61440 frames is jumped without rendering, which bounds the work; the mixer's
    // state stays as it was.
    if (index - writeIndex_ > kMaxSkip) {
        writeIndex_ = index;
        MarkHere();
    }
    while (writeIndex_ < index)
        Render(scratch_.data(), static_cast<std::size_t>(std::min<std::uint64_t>(index - writeIndex_, kBlockFrames)));
    return writeIndex_;
}

void StreamRenderer::Start(const Sample* samples, std::size_t from, std::size_t to, std::uint64_t voice,
                           VoiceOptions options) noexcept
{
    if (count_ == 0)
        Reset();
    mixer_.Start(samples, from, to, voice, options);
    decided_ = writeIndex_;
    startFrom_ = from;
    startTo_ = std::max(from, to);
    // Replaces a mark already at this index, so a rewind to decided_ restores the mixer with this
    // voice in it.
    MarkHere();
}

void StreamRenderer::Stop() noexcept
{
    if (count_ == 0)
        Reset();
    mixer_.Stop();
    decided_ = writeIndex_;
    MarkHere();
}

VoiceState StreamRenderer::StateOf(std::uint64_t voice, std::uint64_t index) const noexcept
{
    VoiceState at;
    at.current = voice != 0 && mixer_.Voice() == voice;
    if (!at.current)
        return at;
    VoiceMixer::Snapshot live;
    const VoiceMixer::Snapshot* state = &live;
    std::uint64_t since = 0;
    if (index >= writeIndex_ || count_ == 0) {
        mixer_.Save(live);
    } else {
        const Mark& mark = MarkAtOrBefore(index);
        state = &mark.state;
        since = index > mark.index ? index - mark.index : 0;
    }
    if (state->voice != voice) {
        // The listener has not reached the voice's start yet.
        at.playing = startFrom_ < startTo_;
        at.position = startFrom_;
        at.framesLeft = startTo_ - startFrom_;
        at.audible = true;
        return at;
    }
    const std::size_t tailLeft = state->tailLength - state->tailPosition;
    if (state->samples && state->loopFrom < state->end) {
        // A held voice plays on through its loop; a writer that fell behind is not allowed for.
        std::uint64_t position = state->position + since;
        // With loopFrom 100 and end 400, position 415 wraps to 115.
        if (position >= state->end)
            position = state->loopFrom + (position - state->loopFrom) % (state->end - state->loopFrom);
        at.position = static_cast<std::size_t>(position);
        at.playing = true;
        at.framesLeft = state->end - at.position;
    } else if (state->samples) {
        at.position = static_cast<std::size_t>(std::min<std::uint64_t>(state->position + since, state->end));
        at.playing = at.position < state->end;
        at.framesLeft = state->end - at.position;
    } else {
        at.position = state->position;
    }
    // Until the stream reaches the last Start or Stop, the voice counts as audible whatever its
    // mark says.
    at.audible = at.playing || tailLeft > since || index < decided_;
    return at;
}
