#include "PngBuilder.h"
#include "core/Exception.h"
#include "graphics/GraphicSurface.h"
#include "graphics/TPicture.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <string>

namespace {

// A stored picture (class name, then PNG) of one flat RGB colour.
Bytes FlatPng(int width, int height, std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
    Bytes pixels;
    for (int i = 0; i < width * height; ++i)
        pixels.insert(pixels.end(), {r, g, b});
    const std::uint8_t filters[] = {0};
    return MakePng(width, height, 2, pixels, filters);
}

Bytes Stored(const Bytes& png)
{
    const std::string name = "TPngImage";
    Bytes data{static_cast<std::uint8_t>(name.size())};
    data.insert(data.end(), name.begin(), name.end());
    data.insert(data.end(), png.begin(), png.end());
    return data;
}

std::uint32_t RgbAt(const TGraphic& graphic, int x, int y)
{
    SDL_Surface* s = SurfaceOf(graphic);
    Uint8 r, g, b;
    SDL_GetRGB(static_cast<const Uint32*>(s->pixels)[y * (s->pitch / 4) + x], s->format, &r, &g, &b);
    return (Uint32(r) << 16) | (Uint32(g) << 8) | b;
}

} // namespace

// The 2x render is built in as bytes and decoded only for a scale above 1: damaged bytes
// cost nothing at 1x and surface only where they are needed.
TEST(PictureDensity, The2xRenderIsDecodedOnlyAboveScale1)
{
    TPicture picture;
    picture.LoadFromData(Stored(FlatPng(10, 6, 0, 0, 255)));
    const Bytes damaged{0x89, 'P', 'N', 'G', 1, 2, 3};
    picture.SetData2x(damaged);
    EXPECT_EQ(picture.GraphicAt(1), picture.Graphic());
    EXPECT_THROW(picture.GraphicAt(2), EInvalidGraphic);
}

// Each scale is drawn from the 2x render (red here), never from the 1x picture (blue), at
// round(size * scale); the result is kept for the next paint.
TEST(PictureDensity, ScalesAbove1AreMadeFromThe2xRender)
{
    TPicture picture;
    picture.LoadFromData(Stored(FlatPng(10, 6, 0, 0, 255)));
    const Bytes render2x = FlatPng(20, 12, 255, 0, 0);
    picture.SetData2x(render2x);
    const struct {
        double scale;
        int width, height;
    } cases[] = {{1.25, 13, 8}, {1.5, 15, 9}, {2, 20, 12}, {2.5, 25, 15}, {3, 30, 18}};
    for (const auto& c : cases) {
        const TGraphic* graphic = picture.GraphicAt(c.scale);
        ASSERT_NE(graphic, nullptr);
        EXPECT_EQ(graphic->Width(), c.width) << c.scale;
        EXPECT_EQ(graphic->Height(), c.height) << c.scale;
        EXPECT_EQ(RgbAt(*graphic, c.width / 2, c.height / 2), 0xFF0000u) << c.scale;
        EXPECT_EQ(picture.GraphicAt(c.scale), graphic) << "made once per scale";
    }
    EXPECT_EQ(RgbAt(*picture.GraphicAt(1), 5, 3), 0x0000FFu) << "1x stays the picture itself";
}
