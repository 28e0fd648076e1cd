#pragma once

#include "forms/TControl.h"
#include "media/EMCIDeviceError.h"
#include "media/MciCommands.h"

#include <cstdint>
#include <functional>
#include <memory>

enum TMPDeviceTypes {
    dtAutoSelect, dtAVIVideo, dtCDAudio, dtDAT, dtDigitalVideo, dtMMMovie, dtOther,
    dtOverlay, dtScanner, dtSequencer, dtVCR, dtVideodisc, dtWaveAudio
};
enum TMPModes { mpNotReady, mpStopped, mpPlaying, mpRecording, mpSeeking, mpPaused, mpOpen };
enum TMPNotifyValues { nvSuccessful, nvSuperseded, nvAborted, nvFailure };
enum TMPTimeFormats { tfMilliseconds, tfSamples };

// What the open device can do, as reported when it was opened.
struct TMPDevCaps {
    bool CanPlay = false;
    bool CanRecord = false;
    bool CanEject = false;
    bool CanSave = false;
    bool HasVideo = false;
};

// Plays a media file through the media-control layer. The control itself draws nothing;
// programs keep it hidden and drive it from code.
//
// Wait and Notify apply to the next operation only. Left unset, Open and Close wait and do
// not notify, and Play neither waits nor blocks but asks for a notice, which arrives on
// the GUI thread through OnNotify once the sound has ended (or was cut off: NotifyValue
// tells which).
class TMediaPlayer : public TControl {
public:
    explicit TMediaPlayer(TComponent* AOwner);
    // A player that still has a device open closes it, which silences it.
    ~TMediaPlayer() override;

    // Closes the open device, if any. Never raises: a failure is left in Error().
    void Close();
    // Opens FileName, closing the device open before. Raises EMCIDeviceError on failure.
    void Open();
    // Plays from the current position (or StartPos) and returns at once. Raises
    // EMCIDeviceError when nothing is open; a failure to play is left in Error().
    void Play();
    void Stop();
    // Moves to the start of the media. Left in Error() on failure.
    void Rewind();
    // Opens the file at load time when AutoOpen is set; the form reader calls it once all
    // properties have been read.
    void Loaded() override;

    MciDeviceId DeviceID() const { return deviceId_; }
    MciError Error() const { return error_; }
    // The text of Error(), empty when it has none.
    String ErrorMessage() const;
    TMPModes Mode() const;
    // In the time format; 0 when nothing is open.
    std::uint64_t Position() const;
    void SetPosition(std::uint64_t position);
    std::uint64_t Length() const;
    TMPTimeFormats TimeFormat() const { return timeFormat_; }
    void SetTimeFormat(TMPTimeFormats format);
    const TMPDevCaps& Capabilities() const { return caps_; }
    TMPNotifyValues NotifyValue() const { return notifyValue_; }

    bool Wait() const { return wait_; }
    void SetWait(bool wait);
    bool Notify() const { return notify_; }
    void SetNotify(bool notify);
    // Where the next Play starts and ends; each is used once.
    void SetStartPos(std::uint64_t position);
    void SetEndPos(std::uint64_t position);

    String FileName;
    TMPDeviceTypes DeviceType = dtAutoSelect;
    bool AutoOpen = false;
    bool AutoRewind = true;
    bool Shareable = false;
    std::function<void(TObject* Sender)> OnNotify;

private:
    // The wait/notify flags for one operation, using up the program's overrides.
    std::uint32_t TakeFlags(bool waitByDefault, bool notifyByDefault);
    void RequireOpen() const;
    std::uint64_t Query(MciStatusWhat what) const;
    void Delivered(MciNotifyResult result);

    std::shared_ptr<MciNoticeReceiver> receiver_;
    MciDeviceId deviceId_ = 0;
    MciError error_ = 0;
    TMPTimeFormats timeFormat_ = tfMilliseconds;
    TMPDevCaps caps_;
    TMPNotifyValues notifyValue_ = nvSuccessful;
    bool wait_ = false;
    bool waitSet_ = false;
    bool notify_ = false;
    bool notifySet_ = false;
    std::uint64_t startPos_ = 0;
    std::uint64_t endPos_ = 0;
    bool fromSet_ = false;
    bool toSet_ = false;
};
