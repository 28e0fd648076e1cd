#include "audio/SoundServer.h"

#include "audio/WasapiOutput.h"

#include <cstdlib>
#include <string_view>

std::unique_ptr<OutputBackend> MakeSoundServerOutput()
{
    // The engine's own stream is chosen only when asked for (VT_AUDIO_OUTPUT=wasapi): under
    // Wine its restart on a press cuts the old tone off hard, before the fade is heard (the
    // click test of test_playback), so SDL's audio stays the default until that is solved.
    const char* output = std::getenv("VT_AUDIO_OUTPUT");
    if (!output || std::string_view(output) != "wasapi")
        return nullptr;
    return std::make_unique<WasapiOutput>();
}
