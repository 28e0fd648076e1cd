/*
 * Makes a new PulseOutput on each call, owned by the caller.
 */
#include "audio/SoundServer.h"

#include "audio/PulseOutput.h"

std::unique_ptr<OutputBackend> MakeSoundServerOutput()
{
    return std::make_unique<PulseOutput>();
}
