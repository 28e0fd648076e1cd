#include "media/MciDevices.h"

#include "core/LoopTimers.h"
#include "media/AudioOutput.h"
#include "media/WaveDecoder.h"
#include "media/WaveDevice.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <thread>

namespace {

using Clock = LoopTimers::Clock;
constexpr std::uint64_t kFramesPerMs = AudioSink::kSampleRate / 1000;

struct Entry {
    std::unique_ptr<WaveDevice> device;
    MciTimeFormat timeFormat = MciTimeFormat::Milliseconds;
    // The receiver of the notice a notifying play is still to send, and its deadline.
    std::weak_ptr<MciNoticeReceiver> pending;
    std::uint64_t endTimer = 0;
};

struct Registry {
    std::map<MciDeviceId, Entry> devices;
    MciDeviceId lastId = 0;
    AudioSink* sink = nullptr;
};

Registry& Devices()
{
    static Registry& registry = *new Registry;
    return registry;
}

Entry* Find(MciDeviceId id)
{
    auto& devices = Devices().devices;
    const auto it = devices.find(id);
    return it == devices.end() ? nullptr : &it->second;
}

// The device a command is for, when it exists and every flag given is one the command knows.
MciError Accept(MciDeviceId id, std::uint32_t flags, std::uint32_t allowed, Entry*& entry)
{
    entry = Find(id);
    if (!entry)
        return MciErr::InvalidDeviceId;
    if (flags & ~allowed)
        return MciErr::InvalidFlag;
    return MciErr::None;
}

MciDeviceId NewId()
{
    Registry& r = Devices();
    do {
        ++r.lastId;
    } while (r.lastId == 0 || r.devices.count(r.lastId));
    return r.lastId;
}

// Notices reach the program from the event loop, never from inside the command.
void Post(const std::weak_ptr<MciNoticeReceiver>& receiver, MciDeviceId id, MciNotifyResult result)
{
    if (receiver.expired())
        return;
    LoopTimers::Schedule(Clock::now(), [receiver, id, result] {
        if (const auto r = receiver.lock(); r && r->deliver)
            r->deliver(id, result);
    });
}

void SettlePending(MciDeviceId id, Entry& entry, MciNotifyResult result)
{
    if (entry.endTimer)
        LoopTimers::Cancel(entry.endTimer);
    entry.endTimer = 0;
    if (!entry.pending.expired())
        Post(entry.pending, id, result);
    entry.pending.reset();
}

void FinishCommand(std::uint32_t flags, const std::weak_ptr<MciNoticeReceiver>& callback, MciDeviceId id)
{
    if (flags & MciNotify)
        Post(callback, id, MciNotifyResult::Successful);
}

std::chrono::microseconds Duration(std::size_t frames)
{
    return std::chrono::microseconds(frames * 1'000'000 / AudioSink::kSampleRate);
}

std::uint64_t ToUnits(const Entry& e, std::size_t frames)
{
    return e.timeFormat == MciTimeFormat::Milliseconds ? frames / kFramesPerMs : frames;
}

// Converts a position in the device's units to frames; false when it is past the end.
bool ToFrames(const Entry& e, std::uint64_t units, std::size_t& frames)
{
    const std::uint64_t length = ToUnits(e, e.device->Length());
    if (units > length)
        return false;
    frames = e.timeFormat == MciTimeFormat::Milliseconds ? units * kFramesPerMs : units;
    frames = std::min(frames, e.device->Length());
    return true;
}

void ScheduleEndCheck(MciDeviceId id, Entry& entry);

// Runs at the expected end of a notifying play.
void CheckEnd(MciDeviceId id)
{
    Entry* entry = Find(id);
    if (!entry)
        return;
    entry->endTimer = 0;
    WaveDevice& device = *entry->device;
    if (device.Mode() == MciMode::Playing) {
        // The output runs a little behind the clock; look again when it should be done.
        ScheduleEndCheck(id, *entry);
        return;
    }
    SettlePending(id, *entry, device.ReachedEnd() ? MciNotifyResult::Successful : MciNotifyResult::Failure);
}

void ScheduleEndCheck(MciDeviceId id, Entry& entry)
{
    // A few milliseconds of slack so that the check usually finds the last period played.
    const auto when = Clock::now() + Duration(entry.device->FramesLeft()) + std::chrono::milliseconds(6);
    entry.endTimer = LoopTimers::Schedule(when, [id] { CheckEnd(id); });
}

// Blocks until the device stops playing, for a play that asked to wait. Gives up when the
// output stops making progress, so a lost output cannot hold the caller forever.
void WaitForEnd(WaveDevice& device)
{
    std::size_t last = device.Position();
    int stalled = 0;
    while (device.Mode() == MciMode::Playing && stalled < 3) {
        const auto nap = std::min<std::chrono::microseconds>(Duration(device.FramesLeft()), std::chrono::milliseconds(100));
        std::this_thread::sleep_for(nap + std::chrono::milliseconds(2));
        const std::size_t now = device.Position();
        stalled = now == last ? stalled + 1 : 0;
        last = now;
    }
}

constexpr std::uint32_t kCommon = MciWait | MciNotify;

} // namespace

void MciDevices::SetAudioSink(AudioSink* sink)
{
    Devices().sink = sink;
}

AudioSink& MciDevices::Sink()
{
    AudioSink* sink = Devices().sink;
    return sink ? *sink : AudioOutput::Instance();
}

std::size_t MciDevices::OpenCount()
{
    return Devices().devices.size();
}

MciError MciDevices::Open(std::uint32_t flags, MciOpenParams& params)
{
    if (flags & ~(kCommon | MciOpenType | MciOpenElement | MciOpenShareable))
        return MciErr::InvalidFlag;
    if (!(flags & MciOpenElement))
        return MciErr::MissingFileName;
    const MciDeviceType type = (flags & MciOpenType) ? params.deviceType : MciDeviceType::AutoSelect;
    if (type != MciDeviceType::AutoSelect && type != MciDeviceType::WaveAudio)
        return MciErr::UnsupportedDeviceType;

    // The only device this layer has is the wave-audio one, so selecting by the file means
    // asking whether it decodes as a WAV file.
    std::shared_ptr<const SoundBuffer> sound;
    if (const MciError e = WaveDecoder::Load(params.element, sound))
        return e;
    AudioSink& sink = Sink();
    if (const MciError e = sink.Acquire())
        return e;

    const MciDeviceId id = NewId();
    Entry entry;
    entry.device = std::make_unique<WaveDevice>(sink, std::move(sound));
    Devices().devices.emplace(id, std::move(entry));
    params.deviceId = id;
    FinishCommand(flags, params.callback, id);
    return MciErr::None;
}

MciError MciDevices::Close(MciDeviceId id, std::uint32_t flags, MciGenericParams& params)
{
    Entry* entry = nullptr;
    if (const MciError e = Accept(id, flags, kCommon, entry))
        return e;
    SettlePending(id, *entry, MciNotifyResult::Aborted);
    Devices().devices.erase(id); // the device's destructor silences it
    FinishCommand(flags, params.callback, id);
    return MciErr::None;
}

MciError MciDevices::Stop(MciDeviceId id, std::uint32_t flags, MciGenericParams& params)
{
    Entry* entry = nullptr;
    if (const MciError e = Accept(id, flags, kCommon, entry))
        return e;
    SettlePending(id, *entry, MciNotifyResult::Aborted);
    entry->device->Stop();
    FinishCommand(flags, params.callback, id);
    return MciErr::None;
}

MciError MciDevices::Play(MciDeviceId id, std::uint32_t flags, MciPlayParams& params)
{
    Entry* entry = nullptr;
    if (const MciError e = Accept(id, flags, kCommon | MciFrom | MciTo, entry))
        return e;
    WaveDevice& device = *entry->device;
    std::size_t from = device.Position();
    std::size_t to = device.Length();
    if ((flags & MciFrom) && !ToFrames(*entry, params.from, from))
        return MciErr::OutsideRange;
    if ((flags & MciTo) && !ToFrames(*entry, params.to, to))
        return MciErr::OutsideRange;
    if (to < from)
        return MciErr::OutsideRange;

    SettlePending(id, *entry, (flags & MciNotify) ? MciNotifyResult::Superseded : MciNotifyResult::Aborted);
    if (const MciError e = device.Play(from, to))
        return e;
    if (flags & MciWait) {
        WaitForEnd(device);
        if (flags & MciNotify)
            Post(params.callback, id, device.ReachedEnd() ? MciNotifyResult::Successful : MciNotifyResult::Failure);
        return device.Lost() ? MciErr::OutputUnavailable : MciErr::None;
    }
    if (flags & MciNotify) {
        entry->pending = params.callback;
        ScheduleEndCheck(id, *entry);
    }
    return MciErr::None;
}

MciError MciDevices::Seek(MciDeviceId id, std::uint32_t flags, MciSeekParams& params)
{
    Entry* entry = nullptr;
    if (const MciError e = Accept(id, flags, kCommon | MciTo | MciSeekToStart | MciSeekToEnd, entry))
        return e;
    const int targets = !!(flags & MciTo) + !!(flags & MciSeekToStart) + !!(flags & MciSeekToEnd);
    if (targets != 1)
        return targets == 0 ? MciErr::MissingParameter : MciErr::InvalidFlag;
    std::size_t to = 0;
    if (flags & MciSeekToEnd)
        to = entry->device->Length();
    else if ((flags & MciTo) && !ToFrames(*entry, params.to, to))
        return MciErr::OutsideRange;
    SettlePending(id, *entry, MciNotifyResult::Aborted);
    entry->device->Seek(to);
    FinishCommand(flags, params.callback, id);
    return MciErr::None;
}

MciError MciDevices::Status(MciDeviceId id, std::uint32_t flags, MciStatusParams& params)
{
    Entry* entry = nullptr;
    if (const MciError e = Accept(id, flags, kCommon | MciStatusItem, entry))
        return e;
    if (!(flags & MciStatusItem))
        return MciErr::MissingParameter;
    WaveDevice& device = *entry->device;
    switch (params.item) {
    case MciStatusWhat::Mode:
        params.result = static_cast<std::uint64_t>(device.Mode());
        break;
    case MciStatusWhat::Position:
        params.result = ToUnits(*entry, device.Position());
        break;
    case MciStatusWhat::Length:
        params.result = ToUnits(*entry, device.Length());
        break;
    case MciStatusWhat::TimeFormat:
        params.result = static_cast<std::uint64_t>(entry->timeFormat);
        break;
    case MciStatusWhat::Ready:
    case MciStatusWhat::MediaPresent:
    case MciStatusWhat::NumberOfTracks:
        params.result = 1;
        break;
    }
    FinishCommand(flags, params.callback, id);
    return MciErr::None;
}

MciError MciDevices::GetDevCaps(MciDeviceId id, std::uint32_t flags, MciGetDevCapsParams& params)
{
    Entry* entry = nullptr;
    if (const MciError e = Accept(id, flags, kCommon | MciGetDevCapsItem, entry))
        return e;
    if (!(flags & MciGetDevCapsItem))
        return MciErr::MissingParameter;
    switch (params.item) {
    case MciCapability::CanPlay:
    case MciCapability::HasAudio:
    case MciCapability::UsesFiles:
    case MciCapability::CompoundDevice:
        params.result = 1;
        break;
    case MciCapability::CanRecord:
    case MciCapability::CanEject:
    case MciCapability::CanSave:
    case MciCapability::HasVideo:
        params.result = 0;
        break;
    case MciCapability::DeviceType:
        params.result = static_cast<std::uint64_t>(MciDeviceType::WaveAudio);
        break;
    }
    FinishCommand(flags, params.callback, id);
    return MciErr::None;
}

MciError MciDevices::Set(MciDeviceId id, std::uint32_t flags, MciSetParams& params)
{
    Entry* entry = nullptr;
    if (const MciError e = Accept(id, flags, kCommon | MciSetTimeFormat, entry))
        return e;
    if (flags & MciSetTimeFormat) {
        if (params.timeFormat != MciTimeFormat::Milliseconds && params.timeFormat != MciTimeFormat::Samples)
            return MciErr::BadTimeFormat;
        entry->timeFormat = params.timeFormat;
    }
    FinishCommand(flags, params.callback, id);
    return MciErr::None;
}

MciError MciSendCommand(MciDeviceId, MciCommand command, std::uint32_t flags, MciOpenParams& params)
{
    return command == MciCommand::Open ? MciDevices::Open(flags, params) : MciErr::UnrecognizedCommand;
}

MciError MciSendCommand(MciDeviceId id, MciCommand command, std::uint32_t flags, MciGenericParams& params)
{
    switch (command) {
    case MciCommand::Close:
        return MciDevices::Close(id, flags, params);
    case MciCommand::Stop:
        return MciDevices::Stop(id, flags, params);
    default:
        return MciErr::UnrecognizedCommand;
    }
}

MciError MciSendCommand(MciDeviceId id, MciCommand command, std::uint32_t flags, MciPlayParams& params)
{
    return command == MciCommand::Play ? MciDevices::Play(id, flags, params) : MciErr::UnrecognizedCommand;
}

MciError MciSendCommand(MciDeviceId id, MciCommand command, std::uint32_t flags, MciSeekParams& params)
{
    return command == MciCommand::Seek ? MciDevices::Seek(id, flags, params) : MciErr::UnrecognizedCommand;
}

MciError MciSendCommand(MciDeviceId id, MciCommand command, std::uint32_t flags, MciStatusParams& params)
{
    return command == MciCommand::Status ? MciDevices::Status(id, flags, params) : MciErr::UnrecognizedCommand;
}

MciError MciSendCommand(MciDeviceId id, MciCommand command, std::uint32_t flags, MciGetDevCapsParams& params)
{
    return command == MciCommand::GetDevCaps ? MciDevices::GetDevCaps(id, flags, params)
                                             : MciErr::UnrecognizedCommand;
}

MciError MciSendCommand(MciDeviceId id, MciCommand command, std::uint32_t flags, MciSetParams& params)
{
    return command == MciCommand::Set ? MciDevices::Set(id, flags, params) : MciErr::UnrecognizedCommand;
}
