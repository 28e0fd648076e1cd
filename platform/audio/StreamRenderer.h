#pragma once

#include "audio/Voice.h"
#include "audio/VoiceMixer.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

// The sound of an output that keeps a long buffer queued at a sound server and rewrites it
// when a tone starts or is cut. Frames are counted from the start of the stream (the
// server's own write and read indices, in frames). The renderer remembers the mixer's state
// at every block boundary of what is still queued, so that it can go back to the frame that
// is about to be heard and render from there again: the old voice's fade-out starts where
// the listener actually is, not where the renderer had got to.
//
// No locking of its own; the owner serialises all calls. Nothing here allocates, blocks or
// throws.
class StreamRenderer {
public:
    // 10 ms: the grain of the remembered states.
    static constexpr std::size_t kBlockFrames = 480;
    // How far back a rewrite can reach: well beyond any server buffer this output asks for.
    static constexpr std::size_t kHistoryBlocks = 128;


    // Back to an empty stream at frame 0.
    void Reset() noexcept;

    // The next frame Render will produce.
    std::uint64_t WriteIndex() const { return writeIndex_; }
    // How far a rewrite renders from the write index: over everything rendered before, since a
    // server keeps whatever a write at an index does not cover, and at least to `queueEnd`.
    std::uint64_t FramesToRewrite(std::uint64_t queueEnd) const
    {
        return std::max({writtenEnd_, writeIndex_, queueEnd}) - writeIndex_;
    }

    // How many of the next `frames` frames can be rendered before the voice would wait, silent,
    // for its writer. An output that queues far ahead writes no more than this, so that a tone
    // still being tuned is never queued with a hole in it.
    std::size_t Renderable(std::size_t frames) const noexcept { return mixer_.Renderable(frames); }

    // Renders the next `frames` frames of the stream.
    void Render(float* out, std::size_t frames) noexcept;
    // The same as 16-bit samples: the tones' own samples come out unchanged, and the fades
    // are rounded to the nearest step.
    void Render(Sample* out, std::size_t frames) noexcept;

    // Moves the write index back (or forward, over frames never written) to `index` and puts
    // the mixer in the state it had there. It never goes back before the last Start or Stop,
    // whose decision stands, nor further than the history reaches; returns where it went.
    std::uint64_t RewindTo(std::uint64_t index) noexcept;

    // Start and Stop take effect at the write index.
    void Start(const Sample* samples, std::size_t from, std::size_t to, std::uint64_t voice,
               VoiceOptions options = {}) noexcept;
    void Stop() noexcept;

    // Where `voice` stands when the stream is at `index`. A voice started after `index` is
    // reported at its first frame, still to play.
    VoiceState StateOf(std::uint64_t voice, std::uint64_t index) const noexcept;

    std::uint64_t CurrentVoice() const { return mixer_.Voice(); }
    std::int64_t FirstCopyNanos() const { return mixer_.FirstCopyNanos(); }

private:
    struct Mark {
        std::uint64_t index = 0;
        VoiceMixer::Snapshot state;
    };

    // Records the mixer's present state at the write index, replacing any mark there.
    void MarkHere() noexcept;
    // The newest mark at or before `index`, or the oldest one when all are later.
    const Mark& MarkAtOrBefore(std::uint64_t index) const noexcept;
    const Mark& MarkAt(std::size_t age) const noexcept;

    VoiceMixer mixer_;
    std::uint64_t writeIndex_ = 0;
    // The end of everything rendered since Reset.
    std::uint64_t writtenEnd_ = 0;
    // The last Start or Stop happened here.
    std::uint64_t decided_ = 0;
    std::size_t startFrom_ = 0;
    std::size_t startTo_ = 0;
    std::array<Mark, kHistoryBlocks> marks_{};
    // marks_[(newest_ + kHistoryBlocks - age) % kHistoryBlocks] is the mark `age` steps back.
    std::size_t newest_ = 0;
    std::size_t count_ = 0;
    std::array<float, kBlockFrames> scratch_{};
};
