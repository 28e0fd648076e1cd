#pragma once

#include "audio/OutputBackend.h"

#include <memory>

// The output to the desktop's sound server where the platform has one beside SDL's audio,
// one backend file per platform: the PulseAudio protocol's stream (PulseOutput) on Linux; on
// Windows the audio engine's shared-mode stream (WasapiOutput) when VT_AUDIO_OUTPUT=wasapi asks
// for it, and otherwise none: SDL's own WASAPI driver reaches the engine.
std::unique_ptr<OutputBackend> MakeSoundServerOutput();
