#include "Unit1.h"
#include "forms/FormWindow.h"
#include "forms/TApplication.h"
#include "graphics/GraphicSurface.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace {

// Pixels of the labels' orange, or close to it where a label's edge is smoothed.
bool Orangeish(Uint8 r, Uint8 g, Uint8 b)
{
    return r >= 230 && std::abs(g - 168) <= 30 && b <= 50;
}

struct Box {
    int left = 1 << 20, top = 1 << 20, right = -1, bottom = -1; // inclusive
};

} // namespace

// The whole window scales as one: at every scale each mark lies over its label in the picture
// drawn at that scale, with a margin, and the picture's control leaves the last client row to
// the window colour.
TEST(ScaledForm, MarksCoverTheScaledLabelsAtEveryScale)
{
    for (double scale : {1.0, 1.25, 1.5, 1.75, 2.0, 2.5, 3.0, 4.0}) {
        SCOPED_TRACE(scale);
        auto form = std::make_unique<TForm1>(nullptr);
        form->ScaleTo(scale);
        EXPECT_EQ(form->ClientWidth, std::lround(729 * scale));
        EXPECT_EQ(form->ClientHeight, std::lround(346 * scale));
        EXPECT_LT(form->Image1->Top + form->Image1->Height, form->ClientHeight) << "the last row is the window's";

        const TGraphic* picture = form->Image1->Picture.GraphicAt(scale);
        ASSERT_NE(picture, nullptr);
        EXPECT_EQ(picture->Width(), form->ClientWidth);
        EXPECT_EQ(picture->Height(), form->ClientHeight);
        SDL_Surface* s = SurfaceOf(*picture);

        // Every orange pixel of the picture belongs to the mark it lies under.
        TShape* marks[] = {form->Shape1, form->Shape2, form->Shape3, form->Shape4};
        Box boxes[4];
        int stray = 0;
        for (int y = 0; y < s->h; ++y)
            for (int x = 0; x < s->w; ++x) {
                Uint8 r, g, b;
                SDL_GetRGB(static_cast<const Uint32*>(s->pixels)[y * (s->pitch / 4) + x], s->format, &r, &g, &b);
                if (!Orangeish(r, g, b))
                    continue;
                int i = 0;
                while (i < 4 && !marks[i]->Contains(x, y))
                    ++i;
                if (i == 4) {
                    ++stray;
                    continue;
                }
                boxes[i] = {std::min(boxes[i].left, x), std::min(boxes[i].top, y), std::max(boxes[i].right, x),
                            std::max(boxes[i].bottom, y)};
            }
        EXPECT_EQ(stray, 0) << "orange pixels outside every mark";
        for (int i = 0; i < 4; ++i) {
            const TShape& m = *marks[i];
            const Box& box = boxes[i];
            SCOPED_TRACE(i);
            // The label fills most of 28 designed pixels and leaves at least one pixel of mark
            // on every side.
            EXPECT_GE(box.right - box.left + 1, 27 * scale - 1);
            EXPECT_GE(box.bottom - box.top + 1, 27 * scale - 1);
            EXPECT_GE(box.left - m.Left, 1);
            EXPECT_GE(box.top - m.Top, 1);
            EXPECT_GE(m.Left + m.Width - 1 - box.right, 1);
            EXPECT_GE(m.Top + m.Height - 1 - box.bottom, 1);
        }
    }
}

TEST(ScaledForm, ScalingBackRestoresTheDesignedLayout)
{
    TForm1 form(nullptr);
    form.ScaleTo(1.75);
    form.ScaleTo(1.25);
    form.ScaleTo(1);
    EXPECT_EQ(form.ClientWidth, 729);
    EXPECT_EQ(form.ClientHeight, 346);
    EXPECT_EQ(form.Image1->Height, 345);
    EXPECT_EQ(form.Shape4->Left, 304);
    EXPECT_EQ(form.Shape4->Top, 272);
    EXPECT_EQ(form.Shape4->Width, 33);
    EXPECT_EQ(form.Shape4->Height, 33);
    EXPECT_EQ(form.Image1->Picture.GraphicAt(1), form.Image1->Picture.Graphic());
}

// A window that reaches a screen of another density is scaled to it again, window and all.
// SDL's offscreen screens report no density, which counts as 1.
TEST(ScaledForm, AWindowOnAScreenOfAnotherDensityIsScaledAgain)
{
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    TApplication::InitializeVideo();
    TForm1 form(nullptr);
    form.Show();
    form.ScaleTo(2);
    SDL_SetWindowSize(FormWindow::Handle(form), form.ClientWidth, form.ClientHeight);

    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.event = SDL_WINDOWEVENT_DISPLAY_CHANGED;
    event.window.windowID = form.WindowID();
    FormWindow::HandleEvent(form, event);

    EXPECT_EQ(form.PixelScale(), 1);
    EXPECT_EQ(form.ClientWidth, 729);
    EXPECT_EQ(form.Shape1->Left, 40);
    int w = 0, h = 0;
    SDL_GetWindowSize(FormWindow::Handle(form), &w, &h);
    EXPECT_EQ(w, 729);
    EXPECT_EQ(h, 346);
}
