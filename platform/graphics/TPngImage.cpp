#include "TPngImage.h"

#include "PngDecoder.h"

void TPngImage::LoadFromBytes(std::span<const std::uint8_t> data)
{
    Bitmap bitmap = PngDecoder::Decode(data);
    // The surface borrows the pixels, which this object keeps alive next to it.
    SdlSurface surface(SDL_CreateRGBSurfaceWithFormatFrom(bitmap.pixels.data(), bitmap.width, bitmap.height, 32,
                                                           bitmap.width * 4, SDL_PIXELFORMAT_ARGB8888));
    if (!surface)
        ThrowSdlError("Cannot wrap the decoded picture");
    // Opaque pictures blit as plain copies; pictures with alpha blend over what is below.
    bool opaque = true;
    for (std::uint32_t p : bitmap.pixels) {
        if ((p >> 24) != 0xFF) {
            opaque = false;
            break;
        }
    }
    SDL_SetSurfaceBlendMode(surface.get(), opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    surface_ = std::move(surface);
    bitmap_ = std::move(bitmap);
}
