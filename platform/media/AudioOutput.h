#pragma once

#include "media/AudioSink.h"
#include "media/VoiceMixer.h"

#include <chrono>
#include <cstdint>
#include <utility>

// The program's one SDL audio output: float32 mono at 48 kHz, SDL
// converting to whatever the real device wants.
//
// SDL's audio thread wakes every period for as long as a device is open, even paused, so
// the output is opened on the first press and closed again a grace period after the last
// sound has ended; a press within the grace reuses the open device and pays nothing. The
// closing runs from a LoopTimers deadline on the GUI thread. All methods are for the GUI
// thread; the SDL callback only renders the mixer, under SDL's device lock.
class AudioOutput final : public AudioSink {
public:
    // SDL asks the sound server for a buffer of one period: long enough (21 ms) for a busy
    // desktop not to starve it, short enough that a press sounds without a noticeable lag.
    static constexpr int kPeriodFrames = 1024;
    static constexpr std::chrono::milliseconds kDefaultGrace{8000};

    static AudioOutput& Instance();
    // How long the output stays open after the sound ends. Tests shorten it.
    static void SetGrace(std::chrono::milliseconds grace);
    static std::chrono::milliseconds Grace();

    ~AudioOutput() override;

    MciError Acquire() override;
    MciError Start(std::shared_ptr<const SoundBuffer> samples, std::size_t from, std::size_t to,
                   std::uint64_t& voice) override;
    void Stop(std::uint64_t voice) override;
    VoiceState Query(std::uint64_t voice) override;

    bool IsOpen() const { return device_.get() != 0; }
    // How many times the SDL device has been opened since start-up.
    std::uint64_t DeviceOpens() const { return deviceOpens_; }
    // Closes the device now. The program calls this before shutting SDL down.
    void Shutdown();
    // When the SDL callback first copied samples of the voice started last (steady_clock
    // nanoseconds), or 0 when it has not yet.
    std::int64_t FirstCopyNanos() const { return mixer_.FirstCopyNanos(); }

private:
    AudioOutput() = default;

    // An open SDL audio device, closed on destruction (which waits for its callback).
    class Device {
    public:
        Device() = default;
        explicit Device(std::uint32_t id) : id_(id) {}
        ~Device() { reset(); }
        Device(Device&& o) noexcept : id_(std::exchange(o.id_, 0)) {}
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
        bool up() const { return up_; }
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
    MciError OpenDevice();
    void CloseDevice();
    bool DeviceLost() const;
    // Puts the release deadline `grace` after the sound that is now queued will have ended.
    void ScheduleRelease();
    void OnReleaseDeadline();

    Subsystem subsystem_;
    Device device_;
    VoiceMixer mixer_;
    std::shared_ptr<const SoundBuffer> current_;
    std::uint64_t nextVoice_ = 1;
    std::uint64_t releaseTimer_ = 0;
    std::uint64_t deviceOpens_ = 0;
};
