/*
 * Shows the real main window and checks what it paints and where mouse presses go. Each test gets
 * a fresh form, already shown. The painting tests read the window's surface and compare it with
 * the picture's own pixels or a fixed colour; the press tests hand SDL events straight to the
 * window's handler, without an event loop. The coordinates are bound to the form's layout, so
 * moving a mark or changing the picture means changing them here.
 */
#include "Unit1.h"
#include "core/SysUtils.h"
#include "forms/FormWindow.h"
#include "forms/TApplication.h"
#include "graphics/GraphicSurface.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Runs the real window code on SDL's offscreen driver: no display needed, pixels readable.
class Window : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
        TApplication::InitializeVideo();
    }

    void SetUp() override
    {
        form = std::make_unique<TForm1>(nullptr);
        form->Show();
    }

    Uint32 Pixel(int x, int y)
    {
        // Fetched on every call, because SDL invalidates a window's surface when the window is
        // resized.
        SDL_Surface* s = SDL_GetWindowSurface(FormWindow::Handle(*form));
        Uint8 r, g, b;
        // The pitch is in bytes and may exceed the width, so it is divided by the 4 bytes of a
        // pixel to step down a row. SDL_GetRGB takes the window's pixel format into account, and
        // the result is packed as 0xRRGGBB.
        SDL_GetRGB(static_cast<const Uint32*>(s->pixels)[y * (s->pitch / 4) + x], s->format, &r, &g, &b);
        return (Uint32(r) << 16) | (Uint32(g) << 8) | b;
    }

    Uint32 PicturePixel(int x, int y)
    {
        SDL_Surface* s = SurfaceOf(*form->Image1->Picture.Graphic());
        // Read without conversion: the mask drops the top byte, and the value matches Pixel's only
        // while the picture keeps red, green and blue in that order in the lower three bytes.
        return static_cast<const Uint32*>(s->pixels)[y * (s->pitch / 4) + x] & 0xFFFFFF;
    }

    void Press(int x, int y, Uint8 button = SDL_BUTTON_LEFT, Uint8 clicks = 1)
    {
        SDL_Event event{};
        event.type = SDL_MOUSEBUTTONDOWN;
        event.button.windowID = form->WindowID();
        event.button.button = button;
        event.button.clicks = clicks;
        event.button.x = x;
        event.button.y = y;
        FormWindow::HandleEvent(*form, event);
    }

    std::unique_ptr<TForm1> form;
};

// The arguments of one OnMouseDown call, kept so that they can be checked after the handler has
// returned.
struct Recorded {
    TObject* sender;
    TMouseButton button;
    TShiftState shift;
    int x, y;
};

} // namespace

TEST_F(Window, ShowsThePictureUnscaledAndTheWindowColourBelowIt)
{
    int w = 0, h = 0;
    SDL_GetWindowSize(FormWindow::Handle(*form), &w, &h);
    EXPECT_EQ(w, 729);
    EXPECT_EQ(h, 346);
    for (int y : {0, 100, 275, 344})
        for (int x : {0, 43, 300, 600, 728})
            EXPECT_EQ(Pixel(x, y), PicturePixel(x, y)) << x << "," << y;
    // The image is one row shorter than the picture, so the last row is the window colour.
    for (int x : {0, 364, 728})
        EXPECT_EQ(Pixel(x, 345), 0xF0F0F0u) << x;
    // A fixed colour, since the comparison above would also pass if window and picture were both
    // blank.
    EXPECT_EQ(Pixel(43, 275), 0xFFA800u) << "the marks paint nothing over the labels";
}

TEST_F(Window, EnlargingKeepsPictureAndMarksAtTheTopLeft)
{
    SDL_SetWindowSize(FormWindow::Handle(*form), 1000, 600);
    // SDL only queues its own size event and no loop runs here, so the form is told of the new
    // size by hand.
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
    event.window.windowID = form->WindowID();
    FormWindow::HandleEvent(*form, event);
    EXPECT_EQ(Pixel(43, 275), 0xFFA800u);
    // The picture's last visible pixel keeps its place; the next column, 729, is already the
    // window colour, as is the new far corner at 999,599.
    EXPECT_EQ(Pixel(728, 344), PicturePixel(728, 344));
    EXPECT_EQ(Pixel(729, 100), 0xF0F0F0u);
    EXPECT_EQ(Pixel(999, 599), 0xF0F0F0u);
    EXPECT_EQ(Pixel(300, 500), 0xF0F0F0u);
    // Finding a control by position must agree with the painting after the change of size.
    EXPECT_EQ(form->ControlAt(50, 280), form->Shape1);
}

TEST_F(Window, PressesReachTheMarkUnderThePointerWithEveryButton)
{
    std::vector<Recorded> presses;
    for (TShape* shape : {form->Shape1, form->Shape2, form->Shape3, form->Shape4})
        shape->OnMouseDown = [&](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
            presses.push_back({s, b, sh, x, y});
        };

    struct Case {
        int x, y;
        Uint8 button, clicks;
        TShape* sender;
        TMouseButton expectedButton;
        // Just one flag that must be present, as others may come with it; a second click is
        // reported as ssDouble.
        TShiftFlag flag;
    } cases[] = {
        {50, 280, SDL_BUTTON_LEFT, 1, form->Shape1, mbLeft, ssLeft},
        {128, 272, SDL_BUTTON_RIGHT, 1, form->Shape2, mbRight, ssRight},
        {248, 304, SDL_BUTTON_MIDDLE, 1, form->Shape3, mbMiddle, ssMiddle},
        {310, 280, SDL_BUTTON_LEFT, 2, form->Shape4, mbLeft, ssDouble},
    };
    for (const Case& c : cases) {
        presses.clear();
        Press(c.x, c.y, c.button, c.clicks);
        // ASSERT rather than EXPECT, because the lines below read presses[0].
        ASSERT_EQ(presses.size(), 1u) << c.x << "," << c.y;
        EXPECT_EQ(presses[0].sender, c.sender);
        EXPECT_EQ(presses[0].button, c.expectedButton);
        EXPECT_TRUE(presses[0].shift.Contains(c.flag));
        // The handler gets the position relative to the mark's own corner, not to the window's.
        EXPECT_EQ(presses[0].x, c.x - c.sender->Left);
        EXPECT_EQ(presses[0].y, c.y - c.sender->Top);
    }

    presses.clear();
    Press(39, 280);
    Press(200, 50);
    // The same point reached Shape1 above, so this press and the release below are ignored for
    // what they are, not for where they fall.
    Press(50, 280, SDL_BUTTON_X1);
    SDL_Event release{};
    release.type = SDL_MOUSEBUTTONUP;
    release.button.windowID = form->WindowID();
    release.button.button = SDL_BUTTON_LEFT;
    release.button.x = 50;
    release.button.y = 280;
    FormWindow::HandleEvent(*form, release);
    EXPECT_TRUE(presses.empty()) << "outside the marks, extra buttons and releases do nothing";
}

TEST_F(Window, AHandlerMayDestroyTheMarkThatCalledIt)
{
    // The mark owns this handler, so both are gone once delete returns; the code that made the
    // call must not touch either afterwards.
    form->Shape1->OnMouseDown = [&](TObject* sender, TMouseButton, TShiftState, int, int) { delete sender; };
    Press(50, 280);
    // Image1, MediaPlayer1 and the three other marks remain: a deleted component leaves its form's
    // list, and the picture beneath now answers at that point.
    EXPECT_EQ(form->ComponentCount(), 5);
    EXPECT_EQ(form->ControlAt(50, 280), form->Image1);
}

TEST_F(Window, PressingAMarkOpensAndPlaysItsToneBesideTheExecutable)
{
    // Set before the first press, as it is the press that opens the audio device.
    SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
    const struct {
        TShape* mark;
        const char* file;
    } cases[] = {{form->Shape1, "g.wav"}, {form->Shape2, "d1.wav"}, {form->Shape3, "a1.wav"}, {form->Shape4, "e2.wav"}};
    for (const auto& c : cases) {
        // 16 pixels in from the corner lies inside each mark.
        Press(c.mark->Left + 16, c.mark->Top + 16);
        // The whole path is compared, so the tones must be found beside the executable whatever
        // the current folder is.
        EXPECT_EQ(form->MediaPlayer1->FileName, ExtractFilePath(Application->ExeName) + c.file);
        EXPECT_NE(form->MediaPlayer1->DeviceID(), 0u) << c.file << " is open";
    }
}
