#pragma once

#include "audio/Voice.h"
#include "audio/SamplerChunk.h"
#include "forms/TControl.h"
#include "media/EMCIDeviceError.h"

#include <cstddef>
#include <cstdint>
#include <memory>

enum TMPDeviceTypes { dtAutoSelect, dtWaveAudio };

// Plays a WAV file on the audio engine's output. The control itself draws nothing; programs
// keep it hidden and drive it from code. Open and Close are done when they return; Play
// returns at once while the sound plays on. Nothing is told when it ends.
class TMediaPlayer : public TControl {
public:
    explicit TMediaPlayer(TComponent* AOwner);
    // A player that still has a file open closes it, which silences it.
    ~TMediaPlayer() override;

    // Silences the tone and lets the file go, if one is open.
    void Close();
    // Opens FileName, closing the file open before. Raises EMCIDeviceError when the file
    // cannot be played or there is no sound output.
    void Open();
    // Plays from where the tone stands, or from the start when AutoRewind is set and it is
    // at the end, and returns at once. Raises EMCIDeviceError when nothing is open; a failure
    // of the output to play is not raised.
    void Play();
    // Has FileName tuned to Frequency (held as Hold says) in a thread of its own, so that an
    // Open of it soon after starts at once: for the strings not pressed yet when the pitch
    // changes (rows BM_PressHandlerTuned/case:2 and case:4). Does nothing where Open would play the file as it is. Raises EMCIDeviceError when
    // the file cannot be played.
    void Prepare();
    // Opens the file at load time when AutoOpen is set; the form reader calls it once all
    // properties have been read.
    void Loaded() override;

    // Non-zero while a file is open.
    std::uint32_t DeviceID() const { return deviceId_; }

    String FileName;
    // WAV files are all the player plays: either value opens one.
    TMPDeviceTypes DeviceType = dtAutoSelect;
    bool AutoOpen = false;
    bool AutoRewind = true;
    // Nothing else ever plays through this player, so sharing changes nothing.
    bool Shareable = false;

    // The frequency, in Hz, that Open tunes the tone to; 0 plays the file as it is. A file that
    // names its own pitch (a WAV sampler chunk) is resampled from that pitch, and one that does
    // not is taken to be at NominalFrequency.
    double Frequency = 0;
    double NominalFrequency = 0;
    // Keeps the tone sounding, looping at the file's loop points, until the player is closed.
    // A file without a loop plays once all the same.
    bool Hold = false;

private:
    // Frequency over the file's own pitch; 1 where the file plays as it is (at its own pitch, or
    // one so far off that it cannot be the string's).
    double Ratio(const SamplerChunk& sampler) const;
    // Brings position_ up to date from the output; false once the voice no longer plays.
    bool Refresh();
    // Silences the voice, keeping the place where it stopped.
    void Stop();

    std::uint32_t deviceId_ = 0;
    std::shared_ptr<const SoundBuffer> sound_;
    // Where the sound ends, or where a held one goes back to its loop.
    std::size_t end_ = 0;
    VoiceOptions options_;
    // The frame of the sound that plays next.
    std::size_t position_ = 0;
    // The output's voice while it plays, else 0.
    std::uint64_t voice_ = 0;
};
