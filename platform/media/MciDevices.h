#pragma once

#include "media/AudioSink.h"
#include "media/MciCommands.h"

#include <cstddef>

// The media-control layer: opens devices by file, hands out their ids and carries out
// commands on them. Everything runs on the GUI thread. A command that asked for MciNotify
// posts its notice to the given receiver through LoopTimers; a play posts it when the
// sound has really ended (checked against the output's position at the expected end),
// never from the audio thread. A pending notice that a later command overrides is posted
// as Superseded (another notifying play) or Aborted (stop, seek, close).
//
// Opening with MciDeviceType::AutoSelect looks at the file itself: a WAV file opens on the
// wave-audio device, anything else fails. Positions and lengths are in the device's time
// format, milliseconds by default (floor of frames / 48).
class MciDevices {
public:
    // The output the wave-audio device plays on; nullptr restores the SDL output.
    static void SetAudioSink(AudioSink* sink);
    static AudioSink& Sink();
    static std::size_t OpenCount();

    static MciError Open(std::uint32_t flags, MciOpenParams& params);
    static MciError Close(MciDeviceId id, std::uint32_t flags, MciGenericParams& params);
    static MciError Stop(MciDeviceId id, std::uint32_t flags, MciGenericParams& params);
    static MciError Play(MciDeviceId id, std::uint32_t flags, MciPlayParams& params);
    static MciError Seek(MciDeviceId id, std::uint32_t flags, MciSeekParams& params);
    static MciError Status(MciDeviceId id, std::uint32_t flags, MciStatusParams& params);
    static MciError GetDevCaps(MciDeviceId id, std::uint32_t flags, MciGetDevCapsParams& params);
    static MciError Set(MciDeviceId id, std::uint32_t flags, MciSetParams& params);
};

// One entry point in the style of the platform's media interface. The command must match
// the parameter block (Close and Stop take MciGenericParams); otherwise the answer is
// MciErr::UnrecognizedCommand. Open ignores `id`.
MciError MciSendCommand(MciDeviceId id, MciCommand command, std::uint32_t flags, MciOpenParams& params);
MciError MciSendCommand(MciDeviceId id, MciCommand command, std::uint32_t flags, MciGenericParams& params);
MciError MciSendCommand(MciDeviceId id, MciCommand command, std::uint32_t flags, MciPlayParams& params);
MciError MciSendCommand(MciDeviceId id, MciCommand command, std::uint32_t flags, MciSeekParams& params);
MciError MciSendCommand(MciDeviceId id, MciCommand command, std::uint32_t flags, MciStatusParams& params);
MciError MciSendCommand(MciDeviceId id, MciCommand command, std::uint32_t flags, MciGetDevCapsParams& params);
MciError MciSendCommand(MciDeviceId id, MciCommand command, std::uint32_t flags, MciSetParams& params);
