#pragma once

#include "audio/OutputBackend.h"

#include <memory>

// The output to the desktop's sound server where the platform has one beside SDL's audio,
// one backend file per platform: the PulseAudio protocol's stream (PulseOutput) on Linux, the
// audio engine's shared-mode stream (WasapiOutput) on Windows.
std::unique_ptr<OutputBackend> MakeSoundServerOutput();
