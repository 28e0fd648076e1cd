#pragma once

#include "audio/OutputBackend.h"
#include "audio/StreamRenderer.h"

#include <chrono>
#include <cstdint>
#include <memory>

// Sound through the desktop's sound server (PulseAudio, or PipeWire's PulseAudio-compatible
// server), with libpulse.
//
// The server keeps a long buffer of ours (kQueued), so a late wake-up of this process never
// leaves it with nothing to play. A tone that starts or is cut does not wait behind that
// buffer: the stream is rewritten, at an absolute stream index, from a few milliseconds after
// the frame being heard or the server's read index, whichever is later, allowing for a step
// the server may have taken since it last reported (PulseAudio rewinds its sink for data
// behind its read index; PipeWire's server reads a cycle ahead and drops it). The rewrite
// holds the old voice's fade-out, from the frame the listener is at, followed by the new tone,
// and reaches over everything queued before, so that none of the old tone is left at the
// server however long this process then stalls. The libpulse main loop's thread keeps the
// queue topped up.
//
// The connection to the server outlives the stream: it is made once the window shows
// (Prepare), and kept while no stream is open, without a thread, so that a first press only
// opens a stream on it.
class PulseOutput final : public OutputBackend {
public:
    static constexpr std::chrono::milliseconds kQueued{1000};
    // How often, on average, the queue is topped up and the server asked where it stands.
    static constexpr std::chrono::milliseconds kRefill{10};
    // The block the server asks for. With early requests PipeWire sizes its graph cycle by it:
    // 1024 frames, the desktop's default (a shorter cycle drops out sooner on a busy machine).
    static constexpr std::chrono::milliseconds kRequest{40};
    // PulseAudio mixes about a request ahead of the listener, and a rewrite goes after that; a
    // shorter request there brings presses and cuts that much sooner.
    static constexpr std::chrono::milliseconds kPulseAudioRequest{10};
    // A rewrite starts this far after the frame being heard, on top of the time a write takes
    // to reach the server, so that it gets there before the server has passed the place it was
    // meant for. Each millisecond here is a millisecond later for every press and cut.
    static constexpr std::chrono::milliseconds kRewriteLead{1};
    // The most of libpulse's transport estimate a rewrite allows for: a longer one is a stall
    // that no lead would have covered.
    static constexpr std::chrono::milliseconds kMaxTransport{20};
    // How long Open waits for a server that accepted the connection to get a stream ready.
    static constexpr std::chrono::milliseconds kConnectTimeout{1500};

    PulseOutput();
    ~PulseOutput() override;
    PulseOutput(const PulseOutput&) = delete;
    PulseOutput& operator=(const PulseOutput&) = delete;

    void Prepare() override;
    AudioError Open() override;
    void Close() override;
    void Disconnect() override;
    bool IsOpen() const override { return connection_ != nullptr; }
    bool Lost() override;
    void Start(const Sample* samples, std::size_t from, std::size_t to, std::uint64_t voice,
               VoiceOptions options) override;
    bool Stop(std::uint64_t voice) override;
    VoiceState StateOf(std::uint64_t voice) override;
    std::uint64_t CurrentVoice() override;
    std::int64_t FirstCopyNanos() const override { return renderer_.FirstCopyNanos(); }

    // The last Open failed because a server took the connection and then did not answer.
    bool ServerHung() const override { return hung_; }

private:
    // The libpulse main loop, context and stream; only PulseOutput.cpp sees their types.
    class Connection;

    // The connection with the open stream; the one kept for the next Open while none is open.
    std::unique_ptr<Connection> connection_;
    std::unique_ptr<Connection> spare_;
    StreamRenderer renderer_;
    bool hung_ = false;
    // Shortfalls of the server told so far, over every connection.
    std::size_t underflows_ = 0;
    std::size_t overflows_ = 0;
};
