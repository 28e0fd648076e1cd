#pragma once

#include <cstdint>

// The few calls of a shared-mode audio client that WasapiStream makes (IAudioClient and
// IAudioRenderClient on Windows), so that its logic needs no Windows types and a fake can
// stand in for the engine in tests. Every call returns false once the client has failed, as
// when its device went away; the client is then of no further use.
class RenderClient {
public:
    // How the engine takes the frames: interleaved, each channel the same mono sample.
    struct Format {
        std::uint32_t channels = 1;
        bool floats = false;
    };

    virtual ~RenderClient() = default;

    virtual Format SampleFormat() const = 0;
    // The client's whole buffer, in frames at 48 kHz.
    virtual std::uint32_t BufferFrames() const = 0;
    // The frames written that the engine has not read yet.
    virtual bool Padding(std::uint32_t& frames) = 0;
    // Room for `frames` frames after those queued, to be handed over with ReleaseBuffer.
    virtual bool GetBuffer(std::uint32_t frames, void*& data) = 0;
    virtual bool ReleaseBuffer(std::uint32_t frames) = 0;
    virtual bool Start() = 0;
    virtual bool Stop() = 0;
    // Drops everything queued; only while stopped.
    virtual bool Reset() = 0;
};
