#include "audio/SoundServer.h"

#include "audio/WasapiOutput.h"

std::unique_ptr<OutputBackend> MakeSoundServerOutput()
{
    return std::make_unique<WasapiOutput>();
}
