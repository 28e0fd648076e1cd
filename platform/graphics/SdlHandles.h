#pragma once

#include "core/UniqueHandle.h"

#include <SDL.h>

// Owning handles for SDL objects, so that every path out of a function releases them.
using SdlWindow = UniqueHandle<SDL_Window, SDL_DestroyWindow>;
using SdlSurface = UniqueHandle<SDL_Surface, SDL_FreeSurface>;
using SdlCursor = UniqueHandle<SDL_Cursor, SDL_FreeCursor>;

// Throws EPlatformError with `what` and SDL's own text for the last failure.
[[noreturn]] void ThrowSdlError(const char* what);
