#pragma once

#include "SdlHandles.h"

#include <cstdint>
#include <span>

// A picture format. Decoding happens once, when the data is loaded; drawing only blits.
class TGraphic {
public:
    virtual ~TGraphic() = default;
    virtual void LoadFromBytes(std::span<const std::uint8_t> data) = 0;

    int Width() const { return surface_ ? surface_->w : 0; }
    int Height() const { return surface_ ? surface_->h : 0; }
    // The decoded pixels, or null when nothing is loaded.
    SDL_Surface* Surface() const { return surface_.get(); }

protected:
    SdlSurface surface_;
};
