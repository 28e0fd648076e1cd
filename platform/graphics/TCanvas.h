#pragma once

#include "core/Types.h"

struct SDL_Surface;
class TGraphic;

// Draws into a surface, relative to an origin and clipped to a rectangle, so that a control
// can paint in its own coordinates without reaching outside its bounds.
class TCanvas {
public:
    explicit TCanvas(SDL_Surface* surface);

    // Origin and clip rectangle in surface coordinates.
    void SetViewport(int left, int top, int width, int height);
    void FillRect(int x, int y, int width, int height, TColor color);
    void FrameRect(int x, int y, int width, int height, int penWidth, TColor color);
    void Draw(int x, int y, const TGraphic& graphic);
    void StretchDraw(int x, int y, int width, int height, const TGraphic& graphic);

private:
    SDL_Surface* surface_;
    int originX_ = 0;
    int originY_ = 0;
};
