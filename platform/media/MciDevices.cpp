/*
 * Carries out media commands by mapping ids to wave devices held in one shared instance. Open
 * decodes the file, readies the sink and registers the device; the other commands look the id up
 * and return InvalidDeviceId when it is absent.
 */
#include "media/MciDevices.h"

#include "media/AudioOutput.h"
#include "media/WaveDecoder.h"

namespace {

// Turns frame counts into milliseconds; at 48000 frames a second it is 48.
constexpr std::uint64_t kFramesPerMs = AudioSink::kSampleRate / 1000;

MciCommands* g_installed = nullptr;

} // namespace

MciCommands& MciCommands::Current()
{
    return g_installed ? *g_installed : MciDevices::Instance();
}

void MciCommands::Install(MciCommands* commands)
{
    // Only the pointer is kept, so the installed object must outlive its use here.
    g_installed = commands;
}

MciDevices& MciDevices::Instance()
{
    // Never destroyed: a player may still close its device while the program exits.
    static MciDevices& devices = *new MciDevices;
    return devices;
}

void MciDevices::SetAudioSink(AudioSink* sink)
{
    // Takes effect at the next Open; devices already open are not touched.
    Instance().sink_ = sink;
}

std::size_t MciDevices::OpenCount()
{
    return Instance().devices_.size();
}

WaveDevice* MciDevices::Find(MciDeviceId id)
{
    const auto it = devices_.find(id);
    return it == devices_.end() ? nullptr : it->second.get();
}

MciError MciDevices::Open(const String& element, MciDeviceId& id)
{
    std::shared_ptr<const SoundBuffer> sound;
    // Decoding comes first, so a file that cannot be loaded fails before the output is acquired.
    // On either failure `id` is left unchanged.
    if (MciError e = WaveDecoder::Load(element, sound))
        return e;
    AudioSink& sink = sink_ ? *sink_ : AudioOutput::Instance();
    if (MciError e = sink.Acquire())
        return e;
    // Ids count up and may wrap: after 4294967295 comes 0, which is skipped because it never names
    // an open device, and so is any id still in use.
    do {
        ++lastId_;
    } while (lastId_ == 0 || devices_.count(lastId_));
    devices_.emplace(lastId_, std::make_unique<WaveDevice>(sink, std::move(sound)));
    id = lastId_;
    return MciErr::None;
}

MciError MciDevices::Close(MciDeviceId id)
{
    // The device's destructor silences it.
    return devices_.erase(id) ? MciErr::None : MciErr::InvalidDeviceId;
}

MciError MciDevices::Play(MciDeviceId id)
{
    WaveDevice* device = Find(id);
    return device ? device->Play() : MciError(MciErr::InvalidDeviceId);
}

MciError MciDevices::SeekToStart(MciDeviceId id)
{
    WaveDevice* device = Find(id);
    if (!device)
        return MciErr::InvalidDeviceId;
    device->Rewind();
    return MciErr::None;
}

MciError MciDevices::Status(MciDeviceId id, MciStatusItem item, std::uint64_t& result)
{
    WaveDevice* device = Find(id);
    if (!device)
        return MciErr::InvalidDeviceId;
    switch (item) {
    case MciStatusItem::Mode:
        result = static_cast<std::uint64_t>(device->Playing() ? MciMode::Playing : MciMode::Stopped);
        break;
    case MciStatusItem::Position:
        // Whole milliseconds, rounded down: at 48 frames each, 100 frames give 2.
        result = device->Position() / kFramesPerMs;
        break;
    case MciStatusItem::Length:
        result = device->Length() / kFramesPerMs;
        break;
    }
    return MciErr::None;
}

MciError MciDevices::GetDevCaps(MciDeviceId id, MciCapability item, bool& result)
{
    if (!Find(id))
        return MciErr::InvalidDeviceId;
    // Playing is the one capability reported; every other item yields false, still with success.
    result = item == MciCapability::CanPlay;
    return MciErr::None;
}
