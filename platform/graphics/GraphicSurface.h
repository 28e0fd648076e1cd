#pragma once

#include "graphics/SdlHandles.h"
#include "graphics/TGraphic.h"

// A graphic's decoded pixels on the SDL side. Only the platform's own sources and the tests
// include this; a graphic's public header names none of it.
struct GraphicSurface {
    SdlSurface surface;
};

// The graphic's decoded pixels, or null when nothing is loaded.
inline SDL_Surface* SurfaceOf(const TGraphic& graphic)
{
    return graphic.Pixels() ? graphic.Pixels()->surface.get() : nullptr;
}
