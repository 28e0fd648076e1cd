#pragma once

#include "audio/OutputBackend.h"
#include "audio/WasapiStream.h"

#include <chrono>
#include <memory>

// Sound through Windows' audio engine (WASAPI) in shared mode, on the default device: a
// stream of 16-bit mono at 48 kHz that the engine converts to its own format, fed by a render
// thread of its own on each of the engine's events (WasapiStream keeps the queue, and
// restarts it on a press). The device's going away, or another device's becoming the
// default, is reported by Lost(), and the next press opens the output again on the default.
class WasapiOutput final : public OutputBackend {
public:
    // The client's buffer: many engine periods (10 ms each), so that a late wake-up of the
    // render thread finds frames still queued. A press throws the queue away and restarts
    // it, so its length adds nothing to when a tone is heard.
    static constexpr std::chrono::milliseconds kBuffer{200};

    WasapiOutput();
    ~WasapiOutput() override;
    WasapiOutput(const WasapiOutput&) = delete;
    WasapiOutput& operator=(const WasapiOutput&) = delete;

    AudioError Open() override;
    void Close() override;
    bool IsOpen() const override { return device_ != nullptr; }
    bool Lost() override { return device_ && stream_.Lost(); }
    void Start(const Sample* samples, std::size_t from, std::size_t to, std::uint64_t voice,
               VoiceOptions options) override
    {
        stream_.Start(samples, from, to, voice, options);
    }
    bool Stop(std::uint64_t voice) override { return stream_.Stop(voice); }
    VoiceState StateOf(std::uint64_t voice) override { return stream_.StateOf(voice); }
    std::uint64_t CurrentVoice() override { return stream_.CurrentVoice(); }
    std::int64_t FirstCopyNanos() const override { return stream_.FirstCopyNanos(); }

private:
    // The render thread and the engine's objects it owns; only WasapiOutputWindows.cpp sees their types.
    class Device;

    WasapiStream stream_;
    std::unique_ptr<Device> device_;
};
