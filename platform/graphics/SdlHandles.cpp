/*
 * Appends SDL's current error text to the caller's, so call it before another SDL call can replace
 * that text.
 */
#include "graphics/SdlHandles.h"

#include "core/Exception.h"

#include <string>

void ThrowSdlError(const char* what)
{
    throw EPlatformError(String(std::string(what) + ": " + SDL_GetError()));
}
