#include "media/AudioOutput.h"

#include "core/LoopTimers.h"

#include <SDL.h>

namespace {

std::chrono::milliseconds g_grace = AudioOutput::kDefaultGrace;

MciError SdlFailure(const char* what)
{
    return MciRegisterDriverError(String(what) + ": " + SDL_GetError());
}

} // namespace

AudioOutput::DeviceLock::DeviceLock(std::uint32_t device)
    : device_(device)
{
    if (device_)
        SDL_LockAudioDevice(device_);
}

AudioOutput::DeviceLock::~DeviceLock()
{
    if (device_)
        SDL_UnlockAudioDevice(device_);
}

AudioOutput::Device& AudioOutput::Device::operator=(Device&& o) noexcept
{
    if (this != &o) {
        reset();
        id_ = std::exchange(o.id_, 0);
    }
    return *this;
}

void AudioOutput::Device::reset()
{
    if (id_)
        SDL_CloseAudioDevice(id_);
    id_ = 0;
}

bool AudioOutput::Subsystem::start()
{
    if (!up_) {
        // Device hot-plug notices would be posted from SDL's own threads and wake the event
        // loop for nothing: no one here listens to them, a lost output is noticed through
        // its status.
        SDL_EventState(SDL_AUDIODEVICEADDED, SDL_IGNORE);
        SDL_EventState(SDL_AUDIODEVICEREMOVED, SDL_IGNORE);
        up_ = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    }
    return up_;
}

void AudioOutput::Subsystem::reset()
{
    if (up_)
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    up_ = false;
}

AudioOutput& AudioOutput::Instance()
{
    // Never destroyed: forms that outlive static destruction may still close through it.
    static AudioOutput& output = *new AudioOutput;
    return output;
}

void AudioOutput::SetGrace(std::chrono::milliseconds grace)
{
    g_grace = grace;
}

std::chrono::milliseconds AudioOutput::Grace()
{
    return g_grace;
}

AudioOutput::~AudioOutput()
{
    Shutdown();
}

void AudioOutput::Shutdown()
{
    if (releaseTimer_)
        LoopTimers::Cancel(releaseTimer_);
    releaseTimer_ = 0;
    CloseDevice();
    subsystem_.reset();
}

void AudioOutput::Callback(void* self, std::uint8_t* stream, int bytes)
{
    static_cast<AudioOutput*>(self)->mixer_.Render(reinterpret_cast<float*>(stream),
                                                   static_cast<std::size_t>(bytes) / sizeof(float));
}

MciError AudioOutput::OpenDevice()
{
    if (!subsystem_.start())
        return SdlFailure("The sound system cannot be started");
    SDL_AudioSpec want{};
    want.freq = kSampleRate;
    want.format = AUDIO_F32SYS;
    want.channels = 1;
    want.samples = kPeriodFrames;
    want.callback = &AudioOutput::Callback;
    want.userdata = this;
    SDL_AudioSpec have{};
    SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (id == 0) {
        // The sound server may have been restarted since the subsystem came up; a fresh
        // start of the subsystem finds the new one.
        subsystem_.reset();
        if (!subsystem_.start())
            return SdlFailure("The sound system cannot be started");
        id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (id == 0)
            return SdlFailure("The sound output cannot be opened");
    }
    device_ = Device(id);
    ++deviceOpens_;
    SDL_PauseAudioDevice(id, 0);
    return MciErr::None;
}

void AudioOutput::CloseDevice()
{
    device_.reset();
    mixer_.Stop();
    // The mixer only refers to the buffer while it plays; it was just stopped.
    current_.reset();
}

bool AudioOutput::DeviceLost() const
{
    return device_.get() != 0 && SDL_GetAudioDeviceStatus(device_.get()) == SDL_AUDIO_STOPPED;
}

MciError AudioOutput::Acquire()
{
    if (DeviceLost())
        CloseDevice();
    if (!device_.get()) {
        if (const MciError e = OpenDevice())
            return e;
    }
    ScheduleRelease();
    return MciErr::None;
}

MciError AudioOutput::Start(std::shared_ptr<const SoundBuffer> samples, std::size_t from, std::size_t to,
                            std::uint64_t& voice)
{
    if (DeviceLost() || !device_.get()) {
        if (const MciError e = Acquire())
            return e;
    }
    voice = nextVoice_++;
    std::shared_ptr<const SoundBuffer> old;
    {
        DeviceLock lock(device_.get());
        mixer_.Start(samples->data(), from, to, voice);
        old = std::exchange(current_, std::move(samples));
    }
    // The old buffer may be freed here, outside the lock: the mixer no longer reads it.
    old.reset();
    ScheduleRelease();
    return MciErr::None;
}

void AudioOutput::Stop(std::uint64_t voice)
{
    std::shared_ptr<const SoundBuffer> old;
    {
        DeviceLock lock(device_.get());
        if (mixer_.Voice() != voice)
            return;
        mixer_.Stop();
        old = std::move(current_);
    }
    old.reset();
    ScheduleRelease();
}

AudioSink::VoiceState AudioOutput::Query(std::uint64_t voice)
{
    VoiceState state;
    {
        DeviceLock lock(device_.get());
        state.current = mixer_.Voice() == voice;
        state.playing = state.current && mixer_.Playing();
        state.position = mixer_.Position();
    }
    state.lost = DeviceLost();
    return state;
}

void AudioOutput::ScheduleRelease()
{
    if (!device_.get())
        return;
    std::size_t framesLeft = 0;
    {
        DeviceLock lock(device_.get());
        framesLeft = mixer_.FramesLeft() + VoiceMixer::kFadeFrames;
    }
    const auto soundLeft = std::chrono::microseconds(framesLeft * 1'000'000 / kSampleRate);
    if (releaseTimer_)
        LoopTimers::Cancel(releaseTimer_);
    releaseTimer_ = LoopTimers::Schedule(LoopTimers::Clock::now() + soundLeft + g_grace, [this] {
        releaseTimer_ = 0;
        OnReleaseDeadline();
    });
}

void AudioOutput::OnReleaseDeadline()
{
    bool audible;
    {
        DeviceLock lock(device_.get());
        audible = mixer_.Audible();
    }
    // A lagging output may still be playing the tone; then wait for its new end.
    if (audible && !DeviceLost()) {
        ScheduleRelease();
        return;
    }
    CloseDevice();
}
