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

AudioOutput::~AudioOutput()
{
    Shutdown();
}

void AudioOutput::Shutdown()
{
    if (timer_)
        LoopTimers::Cancel(timer_);
    timer_ = 0;
    if (prepare_)
        LoopTimers::Cancel(prepare_);
    prepare_ = 0;
    CloseDevice();
    if (server_)
        server_->Disconnect();
    sdl_.Shutdown();
}

void AudioOutput::PrepareSoon()
{
    // A test's fake and SDL's audio have nothing to prepare.
    if (prepare_ || standIn_ || !server_ || !WantsSoundServer())
        return;
    prepare_ = LoopTimers::Schedule(LoopTimers::Clock::now(), [this] {
        prepare_ = 0;
        if (!IsOpen() && !standIn_)
            server_->Prepare();
    });
}

AudioError AudioOutput::OpenDevice()
{
    active_ = nullptr;
    if (standIn_) {
        if (const AudioError e = standIn_->Open())
            return e;
        active_ = standIn_;
    } else if (server_ && WantsSoundServer()) {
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
    // A player asks where its tone stands after the output has been let go (Play without
    // rewinding, once the tone has run out): it stands where it was last heard.
    closedVoice_ = 0;
    if (active_ && voice_) {
        closed_ = active_->StateOf(voice_);
        closed_.playing = false;
        closed_.audible = false;
        closed_.framesLeft = 0;
        closedVoice_ = closed_.current ? voice_ : 0;
    }
    if (active_)
        active_->Close();
    active_ = nullptr;
    voice_ = 0;
    stopping_ = false;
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
    if (IsOpen())
        return AudioError();
    if (const AudioError e = OpenDevice())
        return e;
    // Opened and then never played, it is let go after the grace all the same.
    ScheduleRelease(0);
    return AudioError();
}

AudioError AudioOutput::Start(std::shared_ptr<const SoundBuffer> samples, std::size_t from, std::size_t to,
                              std::uint64_t& voice, VoiceOptions options)
{
    // The audio thread reads the span without looking: one outside the buffer would run past it.
    if (!samples || from > to || to > samples->size())
        return AudioError(AudioError::Kind::CannotPlay, "the span to play lies outside the sound");
    if (DeviceLost() || !IsOpen()) {
        if (const AudioError e = Acquire())
            return e;
    }
    voice = nextVoice_++;
    closedVoice_ = 0;
    // The new voice fades out whatever sounded, a voice whose Stop waits for the end of the turn
    // included: that Stop is done with this step.
    active_->Start(samples->data(), from, to, voice, options);
    voice_ = voice;
    stopping_ = false;
    // The old buffer may be freed now: the output no longer reads it.
    current_ = std::move(samples);
    ScheduleRelease(to > from ? to - from : 0);
    return AudioError();
}

void AudioOutput::Stop(std::uint64_t voice)
{
    if (!active_ || voice == 0 || voice != voice_ || stopping_)
        return;
    stopping_ = true;
    Reschedule(LoopTimers::Clock::now());
}

void AudioOutput::Settle()
{
    if (stopping_)
        StopNow();
}

void AudioOutput::StopNow()
{
    stopping_ = false;
    if (active_ && active_->Stop(voice_))
        current_.reset();
}

VoiceState AudioOutput::Query(std::uint64_t voice)
{
    if (!active_)
        return voice != 0 && voice == closedVoice_ ? closed_ : VoiceState{};
    VoiceState state = active_->StateOf(voice);
    state.lost = DeviceLost();
    // A voice whose Stop waits for the end of the turn no longer plays for its player.
    if (stopping_ && voice == voice_ && state.current) {
        state.playing = false;
        state.framesLeft = 0;
    }
    return state;
}

void AudioOutput::ScheduleRelease(std::size_t framesLeft)
{
    if (!IsOpen())
        return;
    const std::uint64_t frames = std::uint64_t{framesLeft} + VoiceMixer::kFadeFrames;
    const auto soundLeft = std::chrono::microseconds(frames * 1'000'000 / kOutputRate);
    Reschedule(LoopTimers::Clock::now() + soundLeft + grace_);
}

void AudioOutput::Reschedule(LoopTimers::Clock::time_point when)
{
    if (timer_)
        LoopTimers::Cancel(timer_);
    timer_ = LoopTimers::Schedule(when, [this] {
        timer_ = 0;
        OnDeadline();
    });
}

void AudioOutput::OnDeadline()
{
    if (stopping_) {
        StopNow();
        ScheduleRelease(0);
        return;
    }
    // A lagging output may still be playing the tone; then wait for its new end.
    if (IsOpen() && !DeviceLost()) {
        const VoiceState at = active_->StateOf(active_->CurrentVoice());
        if (at.audible) {
            ScheduleRelease(at.framesLeft);
            return;
        }
    }
    CloseDevice();
}
