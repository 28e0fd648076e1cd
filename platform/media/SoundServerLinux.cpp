/*
 * Supplies a new PulseOutput, owned by the caller, as the backend.
 */
#include "media/SoundServer.h"

#include "media/PulseOutput.h"

std::unique_ptr<OutputBackend> MakeSoundServerOutput()
{
    return std::make_unique<PulseOutput>();
}
