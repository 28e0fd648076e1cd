#pragma once

#include <SDL.h>

#include <memory>

// Owning handles for SDL objects, so that every path out of a function releases them.
struct SdlWindowDeleter {
    void operator()(SDL_Window* w) const { SDL_DestroyWindow(w); }
};
struct SdlSurfaceDeleter {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
struct SdlCursorDeleter {
    void operator()(SDL_Cursor* c) const { SDL_FreeCursor(c); }
};
using SdlWindow = std::unique_ptr<SDL_Window, SdlWindowDeleter>;
using SdlSurface = std::unique_ptr<SDL_Surface, SdlSurfaceDeleter>;
using SdlCursor = std::unique_ptr<SDL_Cursor, SdlCursorDeleter>;

// Throws EPlatformError with `what` and SDL's own text for the last failure.
[[noreturn]] void ThrowSdlError(const char* what);
