#pragma once

#include "media/AudioSink.h"
#include "media/MciCommands.h"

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

    MciMode Mode();
    std::size_t Position();
    std::size_t Length() const { return sound_->size(); }
    // Frames still to play, 0 when not playing.
    std::size_t FramesLeft();
    // The output stopped consuming sound while this device was playing.
    bool Lost() const { return lost_; }
    // True when the last play ran to its end rather than being cut off.
    bool ReachedEnd();

    MciError Play(std::size_t from, std::size_t to);
    void Stop();
    void Seek(std::size_t to);

private:
    // Brings the position and the playing state up to date from the output.
    void Refresh();

    AudioSink& sink_;
    std::shared_ptr<const SoundBuffer> sound_;
    std::size_t position_ = 0;
    std::size_t end_ = 0;
    std::uint64_t voice_ = 0;
    bool playing_ = false;
    bool lost_ = false;
};
