/*
 * Shifts the caller's coordinates by the viewport's origin and lets SDL clip the result to the
 * viewport. The clip rectangle is stored in the surface itself, so it also affects other code
 * drawing there. The canvas does not own the surface, which must outlive it.
 */
#include "graphics/TCanvas.h"

#include "graphics/GraphicSurface.h"

#include <SDL.h>

namespace {

Uint32 MapColor(SDL_Surface* surface, TColor color)
{
    const TColor rgb = ColorToRGB(color);
    return SDL_MapRGB(surface->format, GetRValue(rgb), GetGValue(rgb), GetBValue(rgb));
}

} // namespace

TCanvas::TCanvas(SDL_Surface* surface)
    : surface_(surface)
{
    // A null rectangle resets the clip to the whole surface, dropping one left by earlier drawing.
    SDL_SetClipRect(surface_, nullptr);
}

void TCanvas::SetViewport(int left, int top, int width, int height)
{
    originX_ = left;
    originY_ = top;
    const SDL_Rect clip{left, top, width, height};
    SDL_SetClipRect(surface_, &clip);
}

void TCanvas::FillRect(int x, int y, int width, int height, TColor color)
{
    const SDL_Rect r{originX_ + x, originY_ + y, width, height};
    SDL_FillRect(surface_, &r, MapColor(surface_, color));
}

void TCanvas::FrameRect(int x, int y, int width, int height, int penWidth, TColor color)
{
    if (penWidth <= 0 || width <= 0 || height <= 0)
        return;
    // The four bars lie inside the rectangle and overlap at the corners. With height 10 and pen 2
    // the bottom bar starts at y + 8.
    FillRect(x, y, width, penWidth, color);
    FillRect(x, y + height - penWidth, width, penWidth, color);
    FillRect(x, y, penWidth, height, color);
    FillRect(x + width - penWidth, y, penWidth, height, color);
}

void TCanvas::Draw(int x, int y, const TGraphic& graphic)
{
    if (SDL_Surface* source = SurfaceOf(graphic)) {
        // SDL writes the clipped rectangle back into target, so it has to be a local, modifiable
        // copy.
        SDL_Rect target{originX_ + x, originY_ + y, source->w, source->h};
        SDL_BlitSurface(source, nullptr, surface_, &target);
    }
}

void TCanvas::StretchDraw(int x, int y, int width, int height, const TGraphic& graphic)
{
    if (SDL_Surface* source = SurfaceOf(graphic)) {
        SDL_Rect target{originX_ + x, originY_ + y, width, height};
        SDL_BlitScaled(source, nullptr, surface_, &target);
    }
}
