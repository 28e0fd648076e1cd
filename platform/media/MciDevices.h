#pragma once

#include "media/AudioSink.h"
#include "media/MciCommands.h"
#include "media/WaveDevice.h"

#include <cstddef>
#include <map>
#include <memory>

// The media-control layer's devices: opens them by file, hands out their ids and carries
// out the player's commands on them, all on the GUI thread. The only device is the
// wave-audio one, so a file opens when it decodes as a WAV file.
class MciDevices final : public MciCommands {
public:
    static MciDevices& Instance();
    // The output the wave-audio device plays on; nullptr restores the SDL output.
    static void SetAudioSink(AudioSink* sink);
    static std::size_t OpenCount();

    MciError Open(const String& element, MciDeviceId& id) override;
    MciError Close(MciDeviceId id) override;
    MciError Play(MciDeviceId id) override;
    MciError SeekToStart(MciDeviceId id) override;
    MciError Status(MciDeviceId id, MciStatusItem item, std::uint64_t& result) override;
    MciError GetDevCaps(MciDeviceId id, MciCapability item, bool& result) override;

private:
    // The open device `id`, or nullptr.
    WaveDevice* Find(MciDeviceId id);

    std::map<MciDeviceId, std::unique_ptr<WaveDevice>> devices_;
    MciDeviceId lastId_ = 0;
    AudioSink* sink_ = nullptr;
};
