#include "audio/SoundServer.h"

std::unique_ptr<OutputBackend> MakeSoundServerOutput()
{
    return nullptr;
}
