#include "media/TMediaPlayer.h"

#include "media/MciDevices.h"

TMediaPlayer::TMediaPlayer(TComponent* AOwner)
    : TControl(AOwner)
    , receiver_(std::make_shared<MciNoticeReceiver>())
{
    receiver_->deliver = [this](MciDeviceId, MciNotifyResult result) { Delivered(result); };
}

TMediaPlayer::~TMediaPlayer()
{
    // Notices still on their way must not reach a player that is gone.
    receiver_.reset();
    if (deviceId_) {
        MciGenericParams params;
        MciSendCommand(deviceId_, MciCommand::Close, MciWait, params);
    }
}

void TMediaPlayer::Delivered(MciNotifyResult result)
{
    switch (result) {
    case MciNotifyResult::Successful: notifyValue_ = nvSuccessful; break;
    case MciNotifyResult::Superseded: notifyValue_ = nvSuperseded; break;
    case MciNotifyResult::Aborted: notifyValue_ = nvAborted; break;
    case MciNotifyResult::Failure: notifyValue_ = nvFailure; break;
    }
    if (OnNotify)
        OnNotify(this);
}

std::uint32_t TMediaPlayer::TakeFlags(bool waitByDefault, bool notifyByDefault)
{
    std::uint32_t flags = 0;
    if (waitSet_ ? wait_ : waitByDefault)
        flags |= MciWait;
    if (notifySet_ ? notify_ : notifyByDefault)
        flags |= MciNotify;
    waitSet_ = notifySet_ = false;
    return flags;
}

void TMediaPlayer::RequireOpen() const
{
    if (!deviceId_)
        throw EMCIDeviceError("No MCI device open");
}

String TMediaPlayer::ErrorMessage() const
{
    String text;
    MciGetErrorString(error_, text);
    return text;
}

void TMediaPlayer::Close()
{
    if (!deviceId_)
        return;
    MciGenericParams params;
    params.callback = receiver_;
    error_ = MciSendCommand(deviceId_, MciCommand::Close, TakeFlags(true, false), params);
    if (error_ == 0)
        deviceId_ = 0;
}

void TMediaPlayer::Open()
{
    if (deviceId_)
        Close();

    MciOpenParams params;
    params.callback = receiver_;
    params.element = FileName;
    std::uint32_t flags = TakeFlags(true, false) | MciOpenElement;
    if (DeviceType != dtAutoSelect) {
        flags |= MciOpenType;
        switch (DeviceType) {
        case dtWaveAudio: params.deviceType = MciDeviceType::WaveAudio; break;
        case dtSequencer: params.deviceType = MciDeviceType::Sequencer; break;
        case dtCDAudio: params.deviceType = MciDeviceType::CdAudio; break;
        case dtDigitalVideo: params.deviceType = MciDeviceType::DigitalVideo; break;
        default: params.deviceType = MciDeviceType::Other; break;
        }
    }
    if (Shareable)
        flags |= MciOpenShareable;
    error_ = MciSendCommand(0, MciCommand::Open, flags, params);
    if (error_ != 0) {
        String text;
        if (!MciGetErrorString(error_, text))
            text = "Unknown error code";
        throw EMCIDeviceError(text);
    }
    deviceId_ = params.deviceId;

    auto capability = [this](MciCapability item) {
        MciGetDevCapsParams caps;
        caps.item = item;
        return MciSendCommand(deviceId_, MciCommand::GetDevCaps, MciWait | MciGetDevCapsItem, caps) == 0 &&
               caps.result != 0;
    };
    caps_.CanPlay = capability(MciCapability::CanPlay);
    caps_.CanRecord = capability(MciCapability::CanRecord);
    caps_.CanEject = capability(MciCapability::CanEject);
    caps_.CanSave = capability(MciCapability::CanSave);
    caps_.HasVideo = capability(MciCapability::HasVideo);
    SetTimeFormat(timeFormat_);
    Length();
}

void TMediaPlayer::Play()
{
    RequireOpen();
    // A player left at the end starts over, unless the program chose where to play.
    if (AutoRewind && !fromSet_ && !toSet_ && Position() == Length()) {
        MciSeekParams seek;
        error_ = MciSendCommand(deviceId_, MciCommand::Seek, MciWait | MciSeekToStart, seek);
    }
    MciPlayParams params;
    params.callback = receiver_;
    std::uint32_t flags = TakeFlags(false, true);
    if (fromSet_) {
        flags |= MciFrom;
        params.from = startPos_;
    }
    if (toSet_) {
        flags |= MciTo;
        params.to = endPos_;
    }
    fromSet_ = toSet_ = false;
    error_ = MciSendCommand(deviceId_, MciCommand::Play, flags, params);
}

void TMediaPlayer::Stop()
{
    RequireOpen();
    MciGenericParams params;
    params.callback = receiver_;
    error_ = MciSendCommand(deviceId_, MciCommand::Stop, TakeFlags(true, false), params);
}

void TMediaPlayer::Rewind()
{
    RequireOpen();
    MciSeekParams params;
    params.callback = receiver_;
    error_ = MciSendCommand(deviceId_, MciCommand::Seek, TakeFlags(true, false) | MciSeekToStart, params);
}

void TMediaPlayer::Loaded()
{
    if (AutoOpen && !FileName.IsEmpty())
        Open();
}

std::uint64_t TMediaPlayer::Query(MciStatusWhat what) const
{
    if (!deviceId_)
        return 0;
    MciStatusParams params;
    params.item = what;
    if (MciSendCommand(deviceId_, MciCommand::Status, MciWait | MciStatusItem, params) != 0)
        return 0;
    return params.result;
}

TMPModes TMediaPlayer::Mode() const
{
    if (!deviceId_)
        return mpNotReady;
    switch (static_cast<MciMode>(Query(MciStatusWhat::Mode))) {
    case MciMode::NotReady: return mpNotReady;
    case MciMode::Stopped: return mpStopped;
    case MciMode::Playing: return mpPlaying;
    case MciMode::Recording: return mpRecording;
    case MciMode::Seeking: return mpSeeking;
    case MciMode::Paused: return mpPaused;
    case MciMode::Open: return mpOpen;
    }
    return mpNotReady;
}

std::uint64_t TMediaPlayer::Position() const
{
    return Query(MciStatusWhat::Position);
}

void TMediaPlayer::SetPosition(std::uint64_t position)
{
    RequireOpen();
    MciSeekParams params;
    params.to = position;
    error_ = MciSendCommand(deviceId_, MciCommand::Seek, TakeFlags(true, false) | MciTo, params);
}

std::uint64_t TMediaPlayer::Length() const
{
    return Query(MciStatusWhat::Length);
}

void TMediaPlayer::SetTimeFormat(TMPTimeFormats format)
{
    timeFormat_ = format;
    if (!deviceId_)
        return;
    MciSetParams params;
    params.timeFormat = format == tfSamples ? MciTimeFormat::Samples : MciTimeFormat::Milliseconds;
    error_ = MciSendCommand(deviceId_, MciCommand::Set, MciWait | MciSetTimeFormat, params);
}

void TMediaPlayer::SetWait(bool wait)
{
    wait_ = wait;
    waitSet_ = true;
}

void TMediaPlayer::SetNotify(bool notify)
{
    notify_ = notify;
    notifySet_ = true;
}

void TMediaPlayer::SetStartPos(std::uint64_t position)
{
    startPos_ = position;
    fromSet_ = true;
}

void TMediaPlayer::SetEndPos(std::uint64_t position)
{
    endPos_ = position;
    toSet_ = true;
}
