#include "forms/ErrorBoxLinux.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <string>

namespace {

Uint32 Rgb(SDL_Surface* s, int x, int y)
{
    Uint8 r, g, b;
    SDL_GetRGB(static_cast<const Uint32*>(s->pixels)[y * (s->pitch / 4) + x], s->format, &r, &g, &b);
    return (Uint32(r) << 16) | (Uint32(g) << 8) | b;
}

// The pixels right of the icon, where the text goes, as a string for comparison.
std::string TextArea(SDL_Surface* s)
{
    std::string pixels;
    for (int y = 0; y < s->h - 50; ++y)
        for (int x = 60; x < s->w; ++x)
            pixels += std::to_string(Rgb(s, x, y)) + ",";
    return pixels;
}

int DarkPixels(SDL_Surface* s)
{
    int dark = 0;
    for (int y = 0; y < s->h - 50; ++y)
        for (int x = 60; x < s->w; ++x)
            dark += (Rgb(s, x, y) & 0xFF) < 0x80;
    return dark;
}

} // namespace

TEST(ErrorBox, ShowsTheStopIconTextAndButton)
{
    SdlSurface box = RenderErrorBox("Resource TForm1 not found.");
    ASSERT_TRUE(box);
    // The stop icon: a red disc with a white cross at its centre.
    EXPECT_EQ(Rgb(box.get(), 16 + 16, 18 + 4), 0xC82020u);
    EXPECT_EQ(Rgb(box.get(), 16 + 16, 18 + 16), 0xFFFFFFu);
    EXPECT_GT(DarkPixels(box.get()), 100) << "the text is drawn";
    // The OK button sits in the footer at the right, with its blue default frame.
    EXPECT_EQ(Rgb(box.get(), box->w - 16 - 88, box->h - 36), 0x0078D7u);
}

TEST(ErrorBox, ChineseTextGetsRealGlyphs)
{
    // A font without the glyphs would draw the same empty box for every character.
    SdlSurface small = RenderErrorBox("小");
    SdlSurface big = RenderErrorBox("大");
    ASSERT_TRUE(small && big);
    EXPECT_GT(DarkPixels(small.get()), 10);
    EXPECT_NE(TextArea(small.get()), TextArea(big.get()));
}

TEST(ErrorBox, EmptyTextShowsIconAndButtonOnly)
{
    SdlSurface box = RenderErrorBox("");
    ASSERT_TRUE(box);
    EXPECT_EQ(DarkPixels(box.get()), 0);
    EXPECT_GE(box->w, 260);
}

TEST(ErrorBox, LongTextWrapsInsteadOfWideningWithoutLimit)
{
    const String text(std::string(400, 'x').insert(200, " ").c_str());
    SdlSurface box = RenderErrorBox(text);
    ASSERT_TRUE(box);
    EXPECT_LE(box->w, 62 + 420 + 24);
    EXPECT_GT(box->h, RenderErrorBox("x")->h);
}
