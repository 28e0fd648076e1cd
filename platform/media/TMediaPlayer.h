#pragma once

#include "forms/TControl.h"
#include "media/EMCIDeviceError.h"
#include "media/MciCommands.h"

#include <cstdint>

enum TMPDeviceTypes { dtAutoSelect, dtWaveAudio };
enum TMPModes { mpNotReady, mpStopped, mpPlaying };

// What the open device can do, as reported when it was opened.
struct TMPDevCaps {
    bool CanPlay = false;
    bool CanRecord = false;
    bool CanEject = false;
    bool CanSave = false;
    bool HasVideo = false;
};

// Plays a media file through the media-control layer. The control itself draws nothing;
// programs keep it hidden and drive it from code. Open and Close are done when they
// return; Play returns at once while the sound plays on. Nothing is told when it ends.
class TMediaPlayer : public TControl {
public:
    explicit TMediaPlayer(TComponent* AOwner);
    // A player that still has a device open closes it, which silences it.
    ~TMediaPlayer() override;

    // Closes the open device, if any. Never raises: on failure Error() tells why and the
    // player stays as it was.
    void Close();
    // Opens FileName, closing the device open before. Raises EMCIDeviceError on failure.
    void Open();
    // Plays from the current position, or from the start when AutoRewind is set and the
    // position is at the end, and returns at once. Raises EMCIDeviceError when nothing is
    // open; a failure to play is left in Error().
    void Play();
    // Opens the file at load time when AutoOpen is set; the form reader calls it once all
    // properties have been read.
    void Loaded() override;

    MciDeviceId DeviceID() const { return deviceId_; }
    // The last failure, with its text (MciGetErrorString).
    MciError Error() const { return error_; }
    TMPModes Mode() const;
    // In milliseconds; 0 when nothing is open.
    std::uint64_t Position() const;
    std::uint64_t Length() const;
    const TMPDevCaps& Capabilities() const { return caps_; }

    String FileName;
    // The only device is the wave-audio one: either value opens a WAV file on it.
    TMPDeviceTypes DeviceType = dtAutoSelect;
    bool AutoOpen = false;
    bool AutoRewind = true;
    // Nothing else ever opens this player's device, so sharing changes nothing.
    bool Shareable = false;

private:
    std::uint64_t Query(MciStatusItem item) const;

    MciDeviceId deviceId_ = 0;
    MciError error_;
    TMPDevCaps caps_;
};
