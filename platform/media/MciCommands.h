#pragma once

#include "core/String.h"
#include "media/MciErrors.h"

#include <cstdint>
#include <functional>
#include <memory>

// The commands, flags and parameter blocks of the media-control layer (see MciDevices.h).

// Identifies an open device; never 0 for an open one.
using MciDeviceId = std::uint32_t;

enum class MciCommand { Open, Close, Play, Stop, Seek, Status, GetDevCaps, Set };

// Flags combine with |. A command rejects flags that mean nothing to it.
enum MciFlag : std::uint32_t {
    MciWait = 1u << 0,
    MciNotify = 1u << 1,
    MciFrom = 1u << 2,
    MciTo = 1u << 3,
    MciSeekToStart = 1u << 4,
    MciSeekToEnd = 1u << 5,
    MciOpenType = 1u << 6, // MciOpenParams::deviceType is meaningful
    MciOpenElement = 1u << 7, // MciOpenParams::element names a file
    MciOpenShareable = 1u << 8,
    MciStatusItem = 1u << 9,
    MciGetDevCapsItem = 1u << 10,
    MciSetTimeFormat = 1u << 11,
};

enum class MciDeviceType { AutoSelect, WaveAudio, Sequencer, CdAudio, DigitalVideo, Other };

enum class MciMode { NotReady, Stopped, Playing, Recording, Seeking, Paused, Open };

// Positions and lengths are counted in the device's time format: milliseconds unless the
// program chose samples (frames of the output at the device's output rate).
enum class MciTimeFormat { Milliseconds, Samples };

enum class MciStatusWhat { Mode, Position, Length, TimeFormat, Ready, MediaPresent, NumberOfTracks };

enum class MciCapability {
    CanPlay, CanRecord, CanEject, CanSave, HasAudio, HasVideo, UsesFiles, CompoundDevice, DeviceType
};

enum class MciNotifyResult { Successful, Superseded, Aborted, Failure };

// Where a device posts its completion notices. The program keeps the receiver alive for as
// long as it wants notices; the layer holds it weakly, so a receiver that is gone simply
// gets nothing. Notices always run on the GUI thread.
struct MciNoticeReceiver {
    std::function<void(MciDeviceId, MciNotifyResult)> deliver;
};

struct MciGenericParams {
    std::weak_ptr<MciNoticeReceiver> callback;
};

struct MciOpenParams {
    std::weak_ptr<MciNoticeReceiver> callback;
    MciDeviceType deviceType = MciDeviceType::AutoSelect;
    String element;
    MciDeviceId deviceId = 0; // filled in on success
};

struct MciPlayParams {
    std::weak_ptr<MciNoticeReceiver> callback;
    std::uint64_t from = 0;
    std::uint64_t to = 0;
};

struct MciSeekParams {
    std::weak_ptr<MciNoticeReceiver> callback;
    std::uint64_t to = 0;
};

struct MciStatusParams {
    std::weak_ptr<MciNoticeReceiver> callback;
    MciStatusWhat item = MciStatusWhat::Mode;
    std::uint64_t result = 0; // a number, or the value of an enum for Mode/TimeFormat, or 0/1
};

struct MciGetDevCapsParams {
    std::weak_ptr<MciNoticeReceiver> callback;
    MciCapability item = MciCapability::CanPlay;
    std::uint64_t result = 0; // 0/1, or an MciDeviceType for DeviceType
};

struct MciSetParams {
    std::weak_ptr<MciNoticeReceiver> callback;
    MciTimeFormat timeFormat = MciTimeFormat::Milliseconds;
};
