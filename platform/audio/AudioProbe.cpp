#include "audio/AudioProbe.h"

#include "audio/AudioOutput.h"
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
    return output.active_ == &output.pulse_ && output.pulse_.IsOpen();
}

std::int64_t AudioProbe::FirstCopyNanos()
{
    const AudioOutput& output = AudioOutput::Instance();
    if (output.active_ == &output.sdl_)
        return output.sdl_.mixer_.FirstCopyNanos();
    if (output.active_ == &output.pulse_)
        return output.pulse_.renderer_.mixer_.FirstCopyNanos();
    return 0;
}

void AudioProbe::ClearCache()
{
    WaveDecoder::ClearCache();
}
