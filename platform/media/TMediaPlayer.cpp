#include "media/TMediaPlayer.h"

namespace {

[[noreturn]] void Raise(const MciError& error)
{
    String text;
    if (!MciGetErrorString(error, text))
        text = "Unknown error code";
    throw EMCIDeviceError(text);
}

} // namespace

TMediaPlayer::TMediaPlayer(TComponent* AOwner)
    : TControl(AOwner)
{
}

TMediaPlayer::~TMediaPlayer()
{
    MciCommands& mci = MciCommands::Current();
    // A device that will not close must at least not sound on once its player is gone.
    if (deviceId_ && mci.Close(deviceId_) != 0)
        mci.SeekToStart(deviceId_);
}

void TMediaPlayer::Close()
{
    if (!deviceId_)
        return;
    error_ = MciCommands::Current().Close(deviceId_);
    if (error_ == 0)
        deviceId_ = 0;
}

void TMediaPlayer::Open()
{
    MciCommands& mci = MciCommands::Current();
    if (deviceId_) {
        Close();
        if (deviceId_) {
            // Opening another device on top would leave this one open and sounding with
            // nothing left to reach it by. Silence it and keep it, so that the next Close
            // or the destructor tries again, and fail with the reason it would not close.
            mci.SeekToStart(deviceId_);
            Raise(error_);
        }
    }

    MciDeviceId id = 0;
    error_ = mci.Open(FileName, id);
    if (error_ != 0)
        Raise(error_);
    deviceId_ = id;

    auto capability = [&](MciCapability item) {
        bool has = false;
        return mci.GetDevCaps(deviceId_, item, has) == 0 && has;
    };
    caps_.CanPlay = capability(MciCapability::CanPlay);
    caps_.CanRecord = capability(MciCapability::CanRecord);
    caps_.CanEject = capability(MciCapability::CanEject);
    caps_.CanSave = capability(MciCapability::CanSave);
    caps_.HasVideo = capability(MciCapability::HasVideo);
    Length();
}

void TMediaPlayer::Play()
{
    if (!deviceId_)
        throw EMCIDeviceError("No MCI device open");
    MciCommands& mci = MciCommands::Current();
    // A player left at the end starts over.
    if (AutoRewind && Position() == Length())
        error_ = mci.SeekToStart(deviceId_);
    error_ = mci.Play(deviceId_);
}

void TMediaPlayer::Loaded()
{
    if (AutoOpen && !FileName.IsEmpty())
        Open();
}

std::uint64_t TMediaPlayer::Query(MciStatusItem item) const
{
    std::uint64_t result = 0;
    if (!deviceId_ || MciCommands::Current().Status(deviceId_, item, result) != 0)
        return 0;
    return result;
}

TMPModes TMediaPlayer::Mode() const
{
    switch (static_cast<MciMode>(Query(MciStatusItem::Mode))) {
    case MciMode::NotReady:
        return mpNotReady;
    case MciMode::Stopped:
        return mpStopped;
    case MciMode::Playing:
        return mpPlaying;
    }
    return mpNotReady;
}

std::uint64_t TMediaPlayer::Position() const
{
    return Query(MciStatusItem::Position);
}

std::uint64_t TMediaPlayer::Length() const
{
    return Query(MciStatusItem::Length);
}
