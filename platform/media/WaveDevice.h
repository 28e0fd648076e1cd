#pragma once

#include "media/AudioSink.h"

#include <cstddef>
#include <cstdint>
#include <memory>

// The wave-audio device behind an open device id: one decoded sound, a position in it and
// the voice that plays it on the output. Positions here are frames at the output rate.
class WaveDevice {
public:
    WaveDevice(AudioSink& sink, std::shared_ptr<const SoundBuffer> sound);
    // Silences the device's voice if it still sounds.
    ~WaveDevice();
    WaveDevice(const WaveDevice&) = delete;
    WaveDevice& operator=(const WaveDevice&) = delete;

    bool Playing();
    std::size_t Position();
    std::size_t Length() const { return sound_->size(); }

    // Plays from the position to the end.
    MciError Play();
    void Stop();
    // Stops and moves to the start.
    void Rewind();

private:
    // Brings the position and the playing state up to date from the output.
    void Refresh();

    AudioSink& sink_;
    std::shared_ptr<const SoundBuffer> sound_;
    std::size_t position_ = 0;
    std::uint64_t voice_ = 0;
    bool playing_ = false;
};
