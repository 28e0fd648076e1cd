#pragma once

#include "audio/Voice.h"
#include "audio/RenderClient.h"
#include "audio/StreamRenderer.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>

// The sound of a shared-mode audio client (WASAPI) kept as full as its buffer allows, so
// that a late wake-up of the render thread never leaves the engine without frames. A tone
// that starts or is cut does not wait behind that queue: the client is stopped and reset,
// the voices go back to the first frame the engine had not yet read, and the queue is written
// again from there (the old tone's fade, then the new tone) in one piece before the client
// starts again. So a tone starts as soon as a fresh stream would, and nothing of a cut tone
// stays queued.
//
// The render thread calls Refill on each of the engine's events; the GUI thread calls the
// rest. One short lock serialises them with the client's calls. Nothing here allocates or
// throws; a client that fails is taken as lost and no longer called.
class WasapiStream {
public:

    // The most that is kept queued, however large the client's buffer: well within the
    // renderer's history, so that a press can always go back to the frame being read.
    static constexpr std::uint32_t kMaxQueuedFrames = kOutputRate / 2;

    // Takes `client` (stopped and empty), fills its buffer from a fresh stream and starts it;
    // false when the client failed. The client stays in use until Detach.
    bool Attach(RenderClient& client) noexcept;
    // Stops the client and lets it go; the voice is silenced.
    void Detach() noexcept;
    // Tops the client's queue up again.
    void Refill() noexcept;

    void Start(const Sample* samples, std::size_t from, std::size_t to, std::uint64_t voice,
               VoiceOptions options) noexcept;
    bool Stop(std::uint64_t voice) noexcept;
    VoiceState StateOf(std::uint64_t voice) noexcept;
    std::uint64_t CurrentVoice() noexcept;
    std::int64_t FirstCopyNanos() const { return renderer_.FirstCopyNanos(); }

    // The client failed, or its device is no longer the one to play on; the next press
    // should open another.
    bool Lost() const { return lost_.load(std::memory_order_acquire); }
    // From any thread, such as the system's device notifications.
    void MarkLost() noexcept { lost_.store(true, std::memory_order_release); }

private:
    // Stops the client, drops its queue and goes back to the first frame not yet read, then
    // lets `decide` change the voice there and writes the queue anew; with the lock held.
    template <class Decide> void Restart(Decide decide) noexcept;
    // Renders `frames` frames into the client's buffer after what is queued.
    void Write(std::uint32_t frames) noexcept;
    std::uint32_t QueueTarget() const noexcept;
    bool Check(bool ok) noexcept
    {
        if (!ok) {
            failed_ = true;
            MarkLost();
        }
        return ok;
    }
    bool Usable() const noexcept { return client_ && !failed_; }

    std::mutex mutex_;
    RenderClient* client_ = nullptr;
    // The client failed: it is called no more. A stream marked lost for another reason
    // plays on until it is detached.
    bool failed_ = false;
    StreamRenderer renderer_;
    std::atomic<bool> lost_{false};
    std::array<float, StreamRenderer::kBlockFrames> mono_{};
    std::array<Sample, StreamRenderer::kBlockFrames> monoSamples_{};
};
