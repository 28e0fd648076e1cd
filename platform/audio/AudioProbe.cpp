#include "audio/AudioProbe.h"

#include "audio/AudioOutput.h"
#include "audio/PulseOutput.h"
#include "audio/ToneTuner.h"
#include "audio/WaveDecoder.h"

void AudioProbe::UseSink(AudioSink* sink)
{
    AudioSink::standIn_ = sink;
}

void AudioProbe::SetGrace(std::chrono::milliseconds grace)
{
    AudioOutput::grace_ = grace;
}

std::chrono::milliseconds AudioProbe::Grace()
{
    return AudioOutput::grace_;
}

std::uint64_t AudioProbe::DeviceOpens()
{
    return AudioOutput::Instance().deviceOpens_;
}

bool AudioProbe::OnSoundServer()
{
    const AudioOutput& output = AudioOutput::Instance();
    return output.server_ && output.active_ == output.server_.get() && output.server_->IsOpen();
}

std::int64_t AudioProbe::FirstCopyNanos()
{
    const AudioOutput& output = AudioOutput::Instance();
    if (output.active_ == &output.sdl_)
        return output.sdl_.mixer_.FirstCopyNanos();
    // The sound server's output is a PulseOutput wherever there is one (SoundServerLinux.cpp).
    if (output.server_ && output.active_ == output.server_.get())
        return static_cast<const PulseOutput&>(*output.server_).renderer_.mixer_.FirstCopyNanos();
    return 0;
}

void AudioProbe::ClearCache()
{
    WaveDecoder::ClearCache();
    ToneTuner::ClearCache();
}
