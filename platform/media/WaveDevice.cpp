#include "media/WaveDevice.h"

WaveDevice::WaveDevice(AudioSink& sink, std::shared_ptr<const SoundBuffer> sound)
    : sink_(sink)
    , sound_(std::move(sound))
    , end_(sound_->size())
{
}

WaveDevice::~WaveDevice()
{
    Stop();
}

void WaveDevice::Refresh()
{
    if (!playing_)
        return;
    const AudioSink::VoiceState state = sink_.Query(voice_);
    if (!state.current) {
        // Another device took the output; its last known place is all there is.
        playing_ = false;
        return;
    }
    position_ = state.position;
    playing_ = state.playing;
    if (playing_ && state.lost) {
        playing_ = false;
        lost_ = true;
    }
}

MciMode WaveDevice::Mode()
{
    Refresh();
    return playing_ ? MciMode::Playing : MciMode::Stopped;
}

std::size_t WaveDevice::Position()
{
    Refresh();
    return position_;
}

std::size_t WaveDevice::FramesLeft()
{
    Refresh();
    return playing_ ? end_ - position_ : 0;
}

bool WaveDevice::ReachedEnd()
{
    Refresh();
    return !playing_ && !lost_ && position_ == end_;
}

MciError WaveDevice::Play(std::size_t from, std::size_t to)
{
    Stop();
    lost_ = false;
    position_ = from;
    end_ = to;
    if (from == to)
        return MciErr::None;
    if (const MciError e = sink_.Start(sound_, from, to, voice_))
        return e;
    playing_ = true;
    return MciErr::None;
}

void WaveDevice::Stop()
{
    Refresh();
    if (playing_)
        sink_.Stop(voice_);
    // The output may have rendered a little more before it was stopped.
    Refresh();
    playing_ = false;
}

void WaveDevice::Seek(std::size_t to)
{
    Stop();
    position_ = to;
    end_ = sound_->size();
}
