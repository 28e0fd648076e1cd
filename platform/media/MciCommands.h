#pragma once

#include "core/String.h"
#include "media/MciErrors.h"

#include <cstdint>

// Identifies an open device; never 0 for an open one.
using MciDeviceId = std::uint32_t;

enum class MciMode { NotReady, Stopped, Playing };

enum class MciStatusItem { Mode, Position, Length };

enum class MciCapability { CanPlay, CanRecord, CanEject, CanSave, HasVideo };

// The commands the media player sends to the media-control layer. Each is done when it
// returns, with 0 or the reason it failed. Positions and lengths are in milliseconds.
// MciDevices carries them out; tests put a stand-in in front of it to make commands fail.
class MciCommands {
public:
    // Where commands go: the one installed, or MciDevices.
    static MciCommands& Current();
    // nullptr restores MciDevices.
    static void Install(MciCommands* commands);

    virtual ~MciCommands() = default;

    // Opens the file `element` on the device for its type and sets `id`.
    virtual MciError Open(const String& element, MciDeviceId& id) = 0;
    // Silences the device and lets it go.
    virtual MciError Close(MciDeviceId id) = 0;
    // Plays from the current position to the end and returns at once.
    virtual MciError Play(MciDeviceId id) = 0;
    // Stops the device and moves it to the start of the media.
    virtual MciError SeekToStart(MciDeviceId id) = 0;
    // The mode (an MciMode), the position or the length.
    virtual MciError Status(MciDeviceId id, MciStatusItem item, std::uint64_t& result) = 0;
    virtual MciError GetDevCaps(MciDeviceId id, MciCapability item, bool& result) = 0;
};
