#include "audio/AudioOutput.h"

#include "core/LoopTimers.h"

#include <cstdlib>
#include <string_view>

namespace {

// The sound server (on Windows the audio engine's own stream) is tried first unless
// SDL_AUDIODRIVER asks for other drivers only (the unit tests ask for SDL's dummy and disk
// drivers), or VT_AUDIO_OUTPUT=sdl asks for SDL's audio alone, for comparing the two.
bool WantsSoundServer()
{
    if (const char* output = std::getenv("VT_AUDIO_OUTPUT"); output && std::string_view(output) == "sdl")
        return false;
    const char* drivers = std::getenv("SDL_AUDIODRIVER");
    if (!drivers || !*drivers)
        return true;
    std::string_view rest(drivers);
    while (!rest.empty()) {
        const std::size_t comma = rest.find(',');
        const std::string_view name = rest.substr(0, comma);
        if (name == "pulseaudio" || name == "pulse" || name == "pipewire" || name == "wasapi")
            return true;
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    }
    return false;
}

} // namespace

AudioOutput& AudioOutput::Instance()
{
    // Never destroyed: forms that outlive static destruction may still close through it.
    static AudioOutput& output = *new AudioOutput;
    return output;
}

std::chrono::milliseconds AudioOutput::grace_ = AudioOutput::kDefaultGrace;
AudioSink* AudioSink::standIn_ = nullptr;

AudioSink& AudioSink::Current()
{
    return standIn_ ? *standIn_ : AudioOutput::Instance();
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
    sdl_.Shutdown();
}

AudioError AudioOutput::OpenDevice()
{
    active_ = nullptr;
    if (server_ && WantsSoundServer()) {
        const AudioError e = server_->Open();
        // SDL would wait for a hung server too, and far longer.
        if (e && server_->ServerHung())
            return e;
        if (!e)
            active_ = server_.get();
    }
    if (!active_) {
        if (const AudioError e = sdl_.Open())
            return e;
        active_ = &sdl_;
    }
    ++deviceOpens_;
    return AudioError();
}

void AudioOutput::CloseDevice()
{
    if (active_)
        active_->Close();
    active_ = nullptr;
    // The output only refers to the buffer while it plays; it was just closed.
    current_.reset();
}

bool AudioOutput::DeviceLost()
{
    return active_ && active_->Lost();
}

AudioError AudioOutput::Acquire()
{
    if (DeviceLost())
        CloseDevice();
    if (!IsOpen()) {
        if (const AudioError e = OpenDevice())
            return e;
    }
    ScheduleRelease();
    return AudioError();
}

AudioError AudioOutput::Start(std::shared_ptr<const SoundBuffer> samples, std::size_t from, std::size_t to,
                              std::uint64_t& voice, VoiceOptions options)
{
    if (DeviceLost() || !IsOpen()) {
        if (const AudioError e = Acquire())
            return e;
    }
    voice = nextVoice_++;
    active_->Start(samples->data(), from, to, voice, options);
    // The old buffer may be freed now: the output no longer reads it.
    current_ = std::move(samples);
    ScheduleRelease();
    return AudioError();
}

void AudioOutput::Stop(std::uint64_t voice)
{
    if (!active_ || !active_->Stop(voice))
        return;
    current_.reset();
    ScheduleRelease();
}

AudioSink::VoiceState AudioOutput::Query(std::uint64_t voice)
{
    if (!active_)
        return {};
    VoiceState state = active_->StateOf(voice);
    state.lost = DeviceLost();
    return state;
}

void AudioOutput::ScheduleRelease()
{
    if (!IsOpen())
        return;
    const VoiceState at = active_->StateOf(active_->CurrentVoice());
    const std::size_t framesLeft = at.framesLeft + VoiceMixer::kFadeFrames;
    const auto soundLeft = std::chrono::microseconds(framesLeft * 1'000'000 / kSampleRate);
    if (releaseTimer_)
        LoopTimers::Cancel(releaseTimer_);
    releaseTimer_ = LoopTimers::Schedule(LoopTimers::Clock::now() + soundLeft + grace_, [this] {
        releaseTimer_ = 0;
        OnReleaseDeadline();
    });
}

void AudioOutput::OnReleaseDeadline()
{
    // A lagging output may still be playing the tone; then wait for its new end.
    if (IsOpen() && active_->StateOf(active_->CurrentVoice()).audible && !DeviceLost()) {
        ScheduleRelease();
        return;
    }
    CloseDevice();
}
