/*
 * Open starts SDL's audio subsystem and opens a device, whose thread then keeps calling Callback
 * to render the mixer. Start, Stop, StateOf and CurrentVoice reach the same mixer from the
 * caller's side, each holding the device lock that SDL also holds around the callback. Shutdown
 * undoes it in reverse: first the device, then the subsystem.
 */
#include "audio/SdlOutput.h"

#include <SDL.h>

namespace {

AudioError SdlFailure(const char* what)
{
    return AudioError::FromLibrary(AudioError::Kind::NoOutput, what, SDL_GetError());
}

} // namespace

SdlOutput::DeviceLock::DeviceLock(std::uint32_t device)
    : device_(device)
{
    // Id 0 means no device is open; there is then no callback to keep out, and the mixer can be
    // used without a lock.
    if (device_)
        SDL_LockAudioDevice(device_);
}

SdlOutput::DeviceLock::~DeviceLock()
{
    if (device_)
        SDL_UnlockAudioDevice(device_);
}

SdlOutput::Device& SdlOutput::Device::operator=(Device&& o) noexcept
{
    if (this != &o) {
        reset();
        // The source is left with id 0, so that only one of the two closes the device.
        id_ = std::exchange(o.id_, 0);
    }
    return *this;
}

void SdlOutput::Device::reset()
{
    if (id_)
        SDL_CloseAudioDevice(id_);
    id_ = 0;
}

bool SdlOutput::Subsystem::start()
{
    if (!up_) {
        // Device hot-plug notices would be posted from SDL's own threads and wake the event
        // loop for nothing: no one here listens to them, a lost output is noticed through
        // its status.
        SDL_EventState(SDL_AUDIODEVICEADDED, SDL_IGNORE);
        SDL_EventState(SDL_AUDIODEVICEREMOVED, SDL_IGNORE);
        // SDL counts the starts of a subsystem, so up_ pairs each successful one with a single
        // quit. After a failure it stays false and the next call tries again.
        up_ = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    }
    return up_;
}

void SdlOutput::Subsystem::reset()
{
    if (up_)
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    up_ = false;
}

void SdlOutput::Shutdown()
{
    Close();
    subsystem_.reset();
}

void SdlOutput::Callback(void* self, std::uint8_t* stream, int bytes)
{
    static_cast<SdlOutput*>(self)->mixer_.Render(reinterpret_cast<float*>(stream),
                                                 static_cast<std::size_t>(bytes) / sizeof(float));
}

AudioError SdlOutput::Open()
{
    if (!subsystem_.start())
        return SdlFailure("The sound system cannot be started");
    SDL_AudioSpec want{};
    want.freq = kOutputRate;
    want.format = AUDIO_F32SYS;
    want.channels = 1;
    want.samples = kPeriodFrames;
    want.callback = &SdlOutput::Callback;
    want.userdata = this;
    SDL_AudioSpec have{};
    // The last 0 allows no change of format: SDL converts where needed, and the callback gets what
    // was asked for whatever the device takes.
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
    // SDL opens a device paused; the callback begins to run with this call.
    SDL_PauseAudioDevice(id, 0);
    return AudioError();
}

void SdlOutput::Close()
{
    // Closing comes first: it waits for the callback, so the mixer can then be stopped without the
    // lock.
    device_.reset();
    mixer_.Stop();
}

bool SdlOutput::Lost()
{
    // SDL also reports an id of 0 as stopped, so without the first test a closed output would
    // count as lost.
    return device_.get() != 0 && SDL_GetAudioDeviceStatus(device_.get()) == SDL_AUDIO_STOPPED;
}

void SdlOutput::Start(const Sample* samples, std::size_t from, std::size_t to, std::uint64_t voice,
                      VoiceOptions options)
{
    DeviceLock lock(device_.get());
    mixer_.Start(samples, from, to, voice, options);
}

bool SdlOutput::Stop(std::uint64_t voice)
{
    DeviceLock lock(device_.get());
    // Checked under the same lock as the stop, so a late request for an old voice cannot cut a
    // newer one.
    if (mixer_.Voice() != voice)
        return false;
    mixer_.Stop();
    return true;
}

VoiceState SdlOutput::StateOf(std::uint64_t voice)
{
    DeviceLock lock(device_.get());
    VoiceState at;
    at.current = mixer_.Voice() == voice;
    at.playing = at.current && mixer_.Playing();
    at.position = mixer_.Position();
    at.framesLeft = at.current ? mixer_.FramesLeft() : 0;
    at.audible = mixer_.Audible();
    return at;
}

std::uint64_t SdlOutput::CurrentVoice()
{
    DeviceLock lock(device_.get());
    return mixer_.Voice();
}
