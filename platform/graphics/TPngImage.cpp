#include "graphics/TPngImage.h"

#include "graphics/GraphicSurface.h"
#include "graphics/PngDecoder.h"

void TPngImage::LoadFromBytes(std::span<const std::uint8_t> data)
{
    Assign(PngDecoder::Decode(data));
}

void TPngImage::Assign(Bitmap bitmap)
{
    // The surface borrows the pixels, which this object keeps alive next to it.
    bool opaque = bitmap.opaque;
    if (!opaque) {
        // A branch-free reduction: a format with alpha may still be opaque throughout.
        std::uint32_t allBits = 0xFFFFFFFF;
        for (std::uint32_t p : bitmap.pixels)
            allBits &= p;
        opaque = (allBits >> 24) == 0xFF;
    }
    // An opaque picture is described without alpha, in the same layout as the window's
    // pixels, so drawing it is a plain copy; a picture with alpha blends over what is below.
    SdlSurface surface(SDL_CreateRGBSurfaceWithFormatFrom(bitmap.pixels.data(), bitmap.width, bitmap.height, 32,
                                                          bitmap.width * 4,
                                                          opaque ? SDL_PIXELFORMAT_RGB888 : SDL_PIXELFORMAT_ARGB8888));
    if (!surface)
        ThrowSdlError("Cannot wrap the decoded picture");
    SDL_SetSurfaceBlendMode(surface.get(), opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    pixels_ = std::make_unique<GraphicSurface>(GraphicSurface{std::move(surface)});
    bitmap_ = std::move(bitmap);
}
