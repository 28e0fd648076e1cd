/*
 * Draws the error box into one surface, shows it in a window of the same size and runs its own
 * event loop until the user dismisses it. RenderErrorBox measures the text, sizes the box around
 * it and paints everything once; ShowWindow then only copies the finished picture, at first and on
 * each expose. ButtonRect serves both the painting and the hit test, so the two agree. An
 * Exception raised on the way makes Show print the message to stderr instead.
 */
#include "forms/ErrorBox.h"
#include "forms/ErrorBoxLinux.h"

#include "forms/FormWindow.h"
#include "forms/ModalWindow.h"
#include "forms/SystemFont.h"
#include "forms/TApplication.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr int kMargin = 16;
constexpr int kIconSize = 32;
constexpr int kTextLeft = kMargin + kIconSize + 14;
constexpr int kWrapWidth = 420;
constexpr int kMinWidth = 260;
constexpr int kFooterHeight = 46;
constexpr int kButtonWidth = 88;
constexpr int kButtonHeight = 26;
constexpr int kFontPixels = 13;

// Right-aligned in the box and centred in the footer: a 260 by 114 box puts the button at x = 260
// - 16 - 88 = 156 and y = 114 - 46 + 10 = 78.
SDL_Rect ButtonRect(int width, int height)
{
    return {width - kMargin - kButtonWidth, height - kFooterHeight + (kFooterHeight - kButtonHeight) / 2, kButtonWidth,
            kButtonHeight};
}

void Fill(SDL_Surface* s, SDL_Rect r, Uint8 red, Uint8 green, Uint8 blue)
{
    SDL_FillRect(s, &r, SDL_MapRGB(s->format, red, green, blue));
}

// The stop sign: a red disc with a white cross, anti-aliased by 4 x 4 supersampling.
void DrawStopIcon(SDL_Surface* s, int left, int top)
{
    const double c = kIconSize / 2.0;
    const double radius = c - 1;
    const double arm = 7.5, half = 1.6;
    for (int y = 0; y < kIconSize; ++y) {
        for (int x = 0; x < kIconSize; ++x) {
            int disc = 0, cross = 0;
            for (int sy = 0; sy < 4; ++sy) {
                for (int sx = 0; sx < 4; ++sx) {
                    // The samples sit at 0.125, 0.375, 0.625 and 0.875 of the pixel each way,
                    // measured from the icon's centre.
                    const double px = x + (sx + 0.5) / 4 - c, py = y + (sy + 0.5) / 4 - c;
                    if (px * px + py * py > radius * radius)
                        continue;
                    ++disc;
                    // Distance to the two diagonals, within the arms' length.
                    const double d1 = std::fabs(px - py) / std::sqrt(2.0), d2 = std::fabs(px + py) / std::sqrt(2.0);
                    const bool inArms = std::fabs(px) <= arm && std::fabs(py) <= arm;
                    if (inArms && (d1 <= half || d2 <= half))
                        ++cross;
                }
            }
            if (disc == 0)
                continue;
            // The pitch counts bytes, so a quarter of it is the row step in 32-bit pixels. Nothing
            // clips this write: the icon must lie wholly inside a 32-bit surface.
            Uint32* pixel = static_cast<Uint32*>(s->pixels) + (top + y) * (s->pitch / 4) + left + x;
            Uint8 br, bg, bb;
            SDL_GetRGB(*pixel, s->format, &br, &bg, &bb);
            // Blend white over red over the background by coverage.
            const double a = disc / 16.0, w = cross / 16.0;
            // The three weights add up to 1. With all 16 samples in the disc and 4 on the cross, a
            // = 1 and w = 0.25, so red is 200 * 0.75 + 255 * 0.25 = 213.75, stored as 214.
            const double red = 200 * (a - w) + 255 * w + br * (1 - a);
            const double green = 32 * (a - w) + 255 * w + bg * (1 - a);
            const double blue = 32 * (a - w) + 255 * w + bb * (1 - a);
            *pixel
                = SDL_MapRGB(s->format, Uint8(std::lround(red)), Uint8(std::lround(green)), Uint8(std::lround(blue)));
        }
    }
}

// A wrap of 0 breaks lines only at newlines. When rendering fails, the text is left out and the
// rest of the box still appears.
void BlitText(TTF_Font* font, const std::string& text, SDL_Surface* target, int x, int y, int wrap)
{
    SdlSurface rendered(Fonts().TTF_RenderUTF8_Blended_Wrapped(font, text.c_str(), SDL_Color{0, 0, 0, 255}, wrap));
    if (!rendered)
        return;
    SDL_Rect where{x, y, rendered->w, rendered->h};
    SDL_BlitSurface(rendered.get(), nullptr, target, &where);
}

bool OnButton(const SDL_Rect& button, int x, int y)
{
    const SDL_Point p{x, y};
    return SDL_PointInRect(&p, &button);
}

} // namespace

SdlSurface RenderErrorBox(const String& text)
{
    // The button's label goes in with the message because one font draws both.
    SystemFont font(text + "OK", kFontPixels);
    const std::string utf8 = text.ToUtf8();
    int textWidth = 0, textHeight = 0;
    // An empty message keeps the size 0 by 0 and skips the renderer, which gives no surface for
    // text without width.
    if (!utf8.empty()) {
        SdlSurface measured(
            Fonts().TTF_RenderUTF8_Blended_Wrapped(font.Get(), utf8.c_str(), SDL_Color{0, 0, 0, 255}, kWrapWidth));
        if (measured)
            textWidth = measured->w, textHeight = measured->h;
    }
    // The icon sets the least height, 32 + 2 * 16 + 4 = 68, until the wrapped text grows taller
    // than 32.
    const int bodyHeight = std::max(kIconSize, textHeight) + 2 * kMargin + 4;
    // Text 100 wide needs 62 + 100 + 16 + 8 = 186 and is raised to 260; text 300 wide gives 386.
    const int width = std::max(kTextLeft + textWidth + kMargin + 8, kMinWidth);
    const int height = bodyHeight + kFooterHeight;

    SdlSurface surface(SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888));
    if (!surface)
        ThrowSdlError("Cannot draw the error box");
    SDL_Surface* s = surface.get();
    Fill(s, {0, 0, width, bodyHeight}, 255, 255, 255);
    Fill(s, {0, bodyHeight, width, kFooterHeight}, 240, 240, 240);
    Fill(s, {0, bodyHeight, width, 1}, 223, 223, 223);
    DrawStopIcon(s, kMargin, kMargin + 2);
    // Text lower than the icon is centred beside it: 16 high, it starts at 18 + (32 - 16) / 2 =
    // 26.
    if (!utf8.empty())
        BlitText(font.Get(), utf8, s, kTextLeft, kMargin + 2 + (std::max(kIconSize, textHeight) - textHeight) / 2,
                 kWrapWidth);

    const SDL_Rect button = ButtonRect(width, height);
    // The grey face covers all but the outermost pixel of this blue, which leaves a border one
    // pixel wide.
    Fill(s, button, 0, 120, 215);
    Fill(s, {button.x + 1, button.y + 1, button.w - 2, button.h - 2}, 225, 225, 225);
    int labelWidth = 0, labelHeight = 0;
    Fonts().TTF_SizeUTF8(font.Get(), "OK", &labelWidth, &labelHeight);
    BlitText(font.Get(), "OK", s, button.x + (button.w - labelWidth) / 2, button.y + (button.h - labelHeight) / 2, 0);
    return surface;
}

namespace {

void ShowWindow(const String& caption, const String& text, TForm* owner)
{
    TApplication::InitializeVideo();
    SdlSurface picture = RenderErrorBox(text);
    // Must be in place before the box's window is destroyed, when a late wakeup could end the
    // program.
    IgnoreLateWakeups();
    SdlWindow window(SDL_CreateWindow(caption.ToUtf8().c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                      picture->w, picture->h, SDL_WINDOW_HIDDEN | SDL_WINDOW_SKIP_TASKBAR));
    if (!window)
        ThrowSdlError("Cannot create the error box");
    // Done while the window is still hidden, so that the window manager finds the dialog type and
    // state when the window is mapped.
    MarkModal(window.get(), owner ? FormWindow::Handle(*owner) : nullptr);
    SDL_ShowWindow(window.get());
    SDL_RaiseWindow(window.get());
    SDL_SetWindowInputFocus(window.get());
    SDL_SetCursor(SDL_GetDefaultCursor());

    const Uint32 id = SDL_GetWindowID(window.get());
    const SDL_Rect button = ButtonRect(picture->w, picture->h);
    auto paint = [&] {
        // Fetched anew for each paint, because SDL invalidates a window's surface when the window
        // changes size.
        if (SDL_Surface* target = SDL_GetWindowSurface(window.get())) {
            SDL_BlitSurface(picture.get(), nullptr, target, nullptr);
            SDL_UpdateWindowSurface(window.get());
        }
    };
    paint();

    // A click counts only when both press and release fall on the button, so dragging off it
    // before letting go cancels.
    bool pressedOnButton = false;
    bool quitRequested = false;
    for (bool done = false; !done;) {
        SDL_Event event;
        // A failed wait closes the box instead of looping on the error.
        if (!SDL_WaitEvent(&event))
            break;
        switch (event.type) {
        case SDL_QUIT:
            // The event is consumed here, so the request is remembered for EndModal to queue
            // again.
            quitRequested = true;
            done = true;
            break;
        case SDL_WINDOWEVENT:
            if (event.window.windowID == id) {
                if (event.window.event == SDL_WINDOWEVENT_EXPOSED)
                    paint();
                else if (event.window.event == SDL_WINDOWEVENT_CLOSE)
                    done = true;
            } else {
                // The owner keeps its picture while the box is up, but takes no input.
                RepaintOwner(owner, event);
            }
            break;
        case SDL_KEYDOWN:
            if (event.key.windowID == id) {
                const SDL_Keycode key = event.key.keysym.sym;
                done = key == SDLK_RETURN || key == SDLK_KP_ENTER || key == SDLK_ESCAPE || key == SDLK_SPACE;
            }
            break;
        case SDL_MOUSEBUTTONDOWN:
            if (event.button.windowID == id && event.button.button == SDL_BUTTON_LEFT)
                pressedOnButton = OnButton(button, event.button.x, event.button.y);
            break;
        case SDL_MOUSEBUTTONUP:
            if (event.button.windowID == id && event.button.button == SDL_BUTTON_LEFT)
                done = pressedOnButton && OnButton(button, event.button.x, event.button.y);
            break;
        }
    }
    window.reset();
    // The box showed the arrow, and a quit request that arrived while it was up belongs to the
    // main loop.
    EndModal(owner, quitRequested);
}

} // namespace

void ErrorBox::Show(const String& caption, const String& text, TForm* owner)
{
    // The box reports errors, so it must not raise one of its own: without a display, a
    // font or a window, the text goes to the standard error stream instead.
    try {
        ShowWindow(caption, text, owner);
    } catch (const Exception& e) {
        std::fprintf(stderr, "%s: %s\n(%s)\n", caption.ToUtf8().c_str(), text.ToUtf8().c_str(), e.what());
    }
}

void ErrorBox::ReleaseResources()
{
    // Loaded is asked first, since Fonts() would otherwise load the libraries merely to shut them
    // down.
    if (FontLibrary::Loaded() && Fonts().TTF_WasInit())
        Fonts().TTF_Quit();
}
