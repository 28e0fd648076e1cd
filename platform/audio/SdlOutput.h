#pragma once

#include "audio/OutputBackend.h"
#include "audio/VoiceMixer.h"

#include <cstdint>
#include <utility>

// Sound through an SDL audio device: float32 mono at 48 kHz, SDL converting to whatever the
// real device wants. For machines without a sound server (plain ALSA) and for SDL's dummy
// and disk drivers. The SDL callback only renders the mixer, under SDL's device lock.
class SdlOutput final : public OutputBackend {
public:
    // SDL asks the sound server for a buffer of one period: long enough (21 ms) for a busy
    // desktop not to starve it, short enough that a press sounds without a noticeable lag.
    static constexpr int kPeriodFrames = 1024;

    SdlOutput() = default;
    ~SdlOutput() override { Shutdown(); }
    SdlOutput(const SdlOutput&) = delete;
    SdlOutput& operator=(const SdlOutput&) = delete;

    AudioError Open() override;
    void Close() override;
    bool IsOpen() const override { return device_.get() != 0; }
    bool Lost() override;
    void Start(const Sample* samples, std::size_t from, std::size_t to, std::uint64_t voice,
               VoiceOptions options) override;
    bool Stop(std::uint64_t voice) override;
    VoiceState StateOf(std::uint64_t voice) override;
    std::uint64_t CurrentVoice() override;
    std::int64_t FirstCopyNanos() const override { return mixer_.FirstCopyNanos(); }

    // Closes the device and lets the SDL audio subsystem go.
    void Shutdown();

private:
    // An open SDL audio device, closed on destruction (which waits for its callback).
    class Device {
    public:
        Device() = default;
        explicit Device(std::uint32_t id)
            : id_(id)
        {
        }
        ~Device() { reset(); }
        Device(Device&& o) noexcept
            : id_(std::exchange(o.id_, 0))
        {
        }
        Device& operator=(Device&& o) noexcept;
        std::uint32_t get() const { return id_; }
        void reset();

    private:
        std::uint32_t id_ = 0;
    };

    // Holds the SDL audio subsystem up while it exists.
    class Subsystem {
    public:
        Subsystem() = default;
        ~Subsystem() { reset(); }
        Subsystem(const Subsystem&) = delete;
        Subsystem& operator=(const Subsystem&) = delete;
        // Starts the subsystem; false with SDL's error set when it cannot.
        bool start();
        void reset();

    private:
        bool up_ = false;
    };

    // Holds SDL's device lock for the lifetime of the guard.
    class DeviceLock {
    public:
        explicit DeviceLock(std::uint32_t device);
        ~DeviceLock();
        DeviceLock(const DeviceLock&) = delete;
        DeviceLock& operator=(const DeviceLock&) = delete;

    private:
        std::uint32_t device_;
    };

    static void Callback(void* self, std::uint8_t* stream, int bytes);

    Subsystem subsystem_;
    Device device_;
    VoiceMixer mixer_;
};
