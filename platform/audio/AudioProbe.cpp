/*
 * Forwards to static and singleton state of the audio engine and holds none itself, so a sink,
 * grace or backend set here outlasts the calling test.
 */
#include "audio/AudioProbe.h"

#include "audio/AudioOutput.h"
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

std::unique_ptr<OutputBackend> AudioProbe::UseServerOutput(std::unique_ptr<OutputBackend> output)
{
    AudioOutput& sink = AudioOutput::Instance();
    // active_ may point at the backend server_ owns, so this comes before the caller gets that
    // backend and may destroy it.
    sink.Shutdown();
    std::swap(sink.server_, output);
    return output;
}

bool AudioProbe::OnSoundServer()
{
    const AudioOutput& output = AudioOutput::Instance();
    // Without the first test, two null pointers would compare equal and IsOpen would be called
    // through null.
    return output.server_ && output.active_ == output.server_.get() && output.server_->IsOpen();
}

std::int64_t AudioProbe::FirstCopyNanos()
{
    const AudioOutput& output = AudioOutput::Instance();
    return output.active_ ? output.active_->FirstCopyNanos() : 0;
}

void AudioProbe::ClearCache()
{
    WaveDecoder::ClearCache();
    ToneTuner::ClearCache();
}

std::size_t AudioProbe::TunedSounds()
{
    return ToneTuner::CachedSounds();
}
