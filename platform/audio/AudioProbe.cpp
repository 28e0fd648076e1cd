/*
 * Forwards each call to the single AudioOutput's private members, or to the decoder and tuner
 * caches, keeping no state here.
 */
#include "audio/AudioProbe.h"

#include "audio/AudioOutput.h"
#include "audio/ToneTuner.h"
#include "audio/WaveDecoder.h"

void AudioProbe::UseOutput(OutputBackend* output)
{
    AudioOutput& program = AudioOutput::Instance();
    // Closes through active_ while the old backend is still there; the next open picks the new
    // one.
    program.Shutdown();
    program.standIn_ = output;
}

void AudioProbe::SetGrace(std::chrono::milliseconds grace)
{
    // A release deadline already scheduled keeps its old time.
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
    // Without the null check, a closed output with no server would compare equal.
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
