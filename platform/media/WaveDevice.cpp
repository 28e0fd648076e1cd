#include "media/WaveDevice.h"

WaveDevice::WaveDevice(AudioSink& sink, std::shared_ptr<const SoundBuffer> sound)
    : sink_(sink)
    , sound_(std::move(sound))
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
    // An output that stopped consuming sound plays nothing more.
    playing_ = state.playing && !state.lost;
}

bool WaveDevice::Playing()
{
    Refresh();
    return playing_;
}

std::size_t WaveDevice::Position()
{
    Refresh();
    return position_;
}

MciError WaveDevice::Play()
{
    Stop();
    if (position_ == Length())
        return MciErr::None;
    if (MciError e = sink_.Start(sound_, position_, Length(), voice_))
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

void WaveDevice::Rewind()
{
    Stop();
    position_ = 0;
}
