/*
 * Draws and runs a popup menu in a borderless SDL window with an event loop of its own, and
 * returns the index of the chosen item or -1. MenuPicture measures the items once, then renders
 * the whole menu anew for each paint and turns a pointer height back into an item. Track places
 * the window, turns mouse and key events into a highlighted index and repaints when that changes.
 * The picture works in pixels, while the window and its mouse events use SDL's points, so Track
 * converts between the two.
 */
#include "forms/PopupMenuWindow.h"

#include "core/Exception.h"
#include "core/Scaling.h"
#include "forms/FormWindow.h"
#include "forms/ModalWindow.h"
#include "forms/SystemFont.h"
#include "forms/TForm.h"
#include "forms/TMenuItem.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace {

// Sizes at 96 dots per inch; the menu takes its owner's scale.
constexpr int kFontPixels = 13;
constexpr int kItemHeight = 24;
constexpr int kLineHeight = 9;
constexpr int kGutter = 28;
constexpr int kRightMargin = 24;
constexpr int kMinWidth = 160;
constexpr int kBorder = 1;

constexpr SDL_Color kText{0, 0, 0, 255};
constexpr SDL_Color kSelectedText{255, 255, 255, 255};
constexpr SDL_Color kDisabledText{128, 128, 128, 255};

void Fill(SDL_Surface* s, SDL_Rect r, Uint8 red, Uint8 green, Uint8 blue)
{
    SDL_FillRect(s, &r, SDL_MapRGB(s->format, red, green, blue));
}

// The distance to the nearest point of the segment from a to b. Clamping t makes points beyond an
// end measure to that end, which rounds off the stroke. The two ends must differ, or the division
// is by zero.
double SegmentDistance(double px, double py, double ax, double ay, double bx, double by)
{
    const double dx = bx - ax, dy = by - ay;
    const double t = std::clamp(((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
    return std::hypot(px - (ax + t * dx), py - (ay + t * dy));
}

// A tick or a radio item's dot in a square of `size` pixels, anti-aliased by 4 x 4
// supersampling so that it is as crisp at any scale as the text beside it.
void DrawMark(SDL_Surface* s, int left, int top, int size, bool dot, SDL_Color colour)
{
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            int covered = 0;
            for (int sy = 0; sy < 4; ++sy) {
                for (int sx = 0; sx < 4; ++sx) {
                    // Positions are fractions of the square, so the shape scales with it: at 16
                    // pixels the dot's radius of 0.2 is 3.2 pixels, and the tick, 0.065 to each
                    // side, is about 2 pixels thick.
                    const double px = (x + (sx + 0.5) / 4) / size, py = (y + (sy + 0.5) / 4) / size;
                    if (dot)
                        covered += std::hypot(px - 0.5, py - 0.5) <= 0.2;
                    else
                        covered += std::min(SegmentDistance(px, py, 0.22, 0.52, 0.42, 0.72),
                                            SegmentDistance(px, py, 0.42, 0.72, 0.8, 0.3))
                            <= 0.065;
                }
            }
            if (covered == 0 || left + x < 0 || top + y < 0 || left + x >= s->w || top + y >= s->h)
                continue;
            // Steps in whole 32-bit pixels, so the surface must have 4 bytes per pixel, as the one
            // from Render has.
            Uint32* pixel = static_cast<Uint32*>(s->pixels) + (top + y) * (s->pitch / 4) + left + x;
            Uint8 r, g, b;
            SDL_GetRGB(*pixel, s->format, &r, &g, &b);
            // The share of the 16 samples covered is the opacity: with 8 covered, black over a
            // grey of 249 gives 125.
            const double a = covered / 16.0;
            auto mix = [a](Uint8 over, Uint8 under) { return Uint8(std::lround(over * a + under * (1 - a))); };
            *pixel = SDL_MapRGB(s->format, mix(colour.r, r), mix(colour.g, g), mix(colour.b, b));
        }
    }
}

// The layout is fixed in the constructor and the items are held by reference, so they must outlive
// the picture and keep their number and captions while it is in use.
class MenuPicture {
public:
    MenuPicture(const TMenuItem& items, double scale)
        : items_(items)
        , scale_(scale)
    {
        // One font serves the whole menu, so it is chosen for the characters of all the captions
        // together.
        String sample;
        for (int i = 0; i < items.Count(); ++i)
            sample += items.Items(i)->Caption;
        font_.emplace(sample, Px(kFontPixels));
        int textWidth = 0;
        // Each height is scaled before it is added, so neighbouring rows share an edge with no
        // gap. At scale 1 an item, a separator and an item give edges 3, 27, 36 and 60, and a menu
        // 63 high.
        top_.push_back(Px(kBorder) + Px(2));
        for (int i = 0; i < items.Count(); ++i) {
            const TMenuItem& item = *items.Items(i);
            int w = 0, h = 0;
            if (!item.IsLine())
                Fonts().TTF_SizeUTF8(font_->Get(), item.Caption.ToUtf8().c_str(), &w, &h);
            textWidth = std::max(textWidth, w);
            top_.push_back(top_.back() + Px(item.IsLine() ? kLineHeight : kItemHeight));
        }
        // At scale 1 a caption 100 pixels wide needs 28 + 100 + 24 = 152; the minimum raises that
        // to 160, and the borders make it 162.
        width_ = std::max(Px(kGutter) + textWidth + Px(kRightMargin), Px(kMinWidth)) + 2 * Px(kBorder);
        height_ = top_.back() + Px(2) + Px(kBorder);
    }

    int Width() const { return width_; }
    int Height() const { return height_; }

    // The item at y in pixels, or -1 on a line, a disabled item or the border.
    int ItemAt(int y) const
    {
        for (int i = 0; i < items_.Count(); ++i)
            if (y >= top_[i] && y < top_[i + 1])
                return Selectable(i) ? i : -1;
        return -1;
    }
    // Needs a real index: the -1 that stands for no item must not be passed in.
    bool Selectable(int i) const { return !items_.Items(i)->IsLine() && items_.Items(i)->Enabled; }

    SdlSurface Render(int selected) const
    {
        SdlSurface surface(SDL_CreateRGBSurfaceWithFormat(0, width_, height_, 32, SDL_PIXELFORMAT_ARGB8888));
        if (!surface)
            ThrowSdlError("Cannot draw the menu");
        SDL_Surface* s = surface.get();
        Fill(s, {0, 0, width_, height_}, 160, 160, 160);
        const int border = Px(kBorder);
        Fill(s, {border, border, width_ - 2 * border, height_ - 2 * border}, 249, 249, 249);
        for (int i = 0; i < items_.Count(); ++i) {
            const TMenuItem& item = *items_.Items(i);
            const int top = top_[i], height = top_[i + 1] - top_[i];
            if (item.IsLine()) {
                Fill(s, {Px(kGutter), top + height / 2, width_ - Px(kGutter) - Px(6), std::max(1, Px(1))}, 215, 215,
                     215);
                continue;
            }
            const bool highlighted = i == selected;
            if (highlighted)
                Fill(s, {border + Px(2), top, width_ - 2 * border - Px(4), height}, 0, 120, 215);
            const SDL_Color colour = !item.Enabled ? kDisabledText : highlighted ? kSelectedText : kText;
            if (item.Checked) {
                // At scale 1 the mark starts (28 - 16) / 2 + 1 = 7 pixels from the left and 4
                // below the top of its row.
                const int size = Px(16);
                DrawMark(s, (Px(kGutter) - size) / 2 + border, top + (height - size) / 2, size, item.RadioItem, colour);
            }
            SdlSurface text(
                Fonts().TTF_RenderUTF8_Blended_Wrapped(font_->Get(), item.Caption.ToUtf8().c_str(), colour, 0));
            // A caption that yields no surface, such as an empty one, leaves its row without text
            // instead of failing the menu.
            if (text) {
                SDL_Rect where{Px(kGutter), top + (height - text->h) / 2, text->w, text->h};
                SDL_BlitSurface(text.get(), nullptr, s, &where);
            }
        }
        return surface;
    }

private:
    int Px(int designed) const { return Scaling::Edge(designed, scale_); }

    const TMenuItem& items_;
    double scale_;
    std::optional<SystemFont> font_;
    // One entry more than there are items: row i runs from top_[i] up to, but not including,
    // top_[i + 1].
    std::vector<int> top_;
    int width_ = 0;
    int height_ = 0;
};

int Step(const MenuPicture& picture, int count, int from, int direction)
{
    // Walks from `from` in `direction`, wrapping round, to the next item that can be chosen.
    int i = from;
    // Takes at most `count` steps, so a menu with nothing to choose gives `from` back. Adding
    // `count` keeps the remainder from going negative: in a menu of 5, up from 0 is (0 - 1 + 5) %
    // 5 = 4.
    for (int n = 0; n < count; ++n) {
        i = i < 0 ? (direction > 0 ? 0 : count - 1) : (i + direction + count) % count;
        if (picture.Selectable(i))
            return i;
    }
    return from;
}

} // namespace

int PopupMenuWindow::Track(const TMenuItem& items, TForm* owner, TPoint where)
{
    const double scale = owner ? owner->PixelScale() : 1;
    const double pixelsPerPoint = owner ? FormWindow::PixelsPerPoint(*owner) : 1;
    const MenuPicture picture(items, scale);
    // The window is sized in points: at 2 pixels per point, a picture 324 pixels wide needs a
    // window 162 wide.
    const int width = Scaling::Edge(picture.Width(), 1 / pixelsPerPoint);
    const int height = Scaling::Edge(picture.Height(), 1 / pixelsPerPoint);

    // The menu stays on the screen the point is on: it opens to the left of the point, or above
    // it, where there is no room to its right or below.
    int x = where.X, y = where.Y;
    // Stays empty when no display holds the point, and the menu then opens exactly there.
    SDL_Rect screen{};
    const SDL_Point point{x, y};
    for (int display = 0; display < SDL_GetNumVideoDisplays(); ++display) {
        SDL_Rect bounds{};
        if (SDL_GetDisplayBounds(display, &bounds) == 0 && SDL_PointInRect(&point, &bounds)) {
            screen = bounds;
            break;
        }
    }
    // On a screen 1920 wide, a menu 162 wide at x = 1850 would end at 2012, so it moves to 1688.
    // The maximum keeps a large menu from starting beyond the left or top edge.
    if (screen.w > 0) {
        if (x + width > screen.x + screen.w)
            x = std::max(screen.x, x - width);
        if (y + height > screen.y + screen.h)
            y = std::max(screen.y, y - height);
    }

    IgnoreLateWakeups();
    SdlWindow window(
        SDL_CreateWindow("", x, y, width, height,
                         SDL_WINDOW_HIDDEN | SDL_WINDOW_BORDERLESS | SDL_WINDOW_POPUP_MENU | SDL_WINDOW_SKIP_TASKBAR));
    if (!window)
        ThrowSdlError("Cannot open the menu");
    const Uint32 id = SDL_GetWindowID(window.get());
    const Uint32 ownerId = owner ? owner->WindowID() : 0;
    int selected = -1;
    // The window's surface is asked for at each paint because SDL may replace it when the window
    // changes. SDL owns it, so it is not freed here.
    auto paint = [&] {
        SdlSurface shown = picture.Render(selected);
        if (SDL_Surface* target = SDL_GetWindowSurface(window.get())) {
            SDL_BlitSurface(shown.get(), nullptr, target, nullptr);
            SDL_UpdateWindowSurface(window.get());
        }
    };
    SDL_ShowWindow(window.get());
    SDL_SetCursor(SDL_GetDefaultCursor());
    paint();

    auto toPixels = [&](int points) { return pixelsPerPoint == 1 ? points : Scaling::Edge(points, pixelsPerPoint); };
    int chosen = -1;
    // The release of the press that opened the menu may land on it, so a release chooses only
    // after a press inside.
    bool pressedInside = false;
    bool quitRequested = false;
    for (bool done = false; !done;) {
        SDL_Event event;
        if (!SDL_WaitEvent(&event))
            break;
        switch (event.type) {
        case SDL_QUIT:
            // This loop has taken the event off the queue, so it is remembered for EndModal.
            quitRequested = true;
            done = true;
            break;
        case SDL_WINDOWEVENT:
            if (event.window.windowID == id) {
                if (event.window.event == SDL_WINDOWEVENT_EXPOSED)
                    paint();
                // SDL gives the menu the keyboard when the pointer comes over it; when the menu
                // loses it again, the player has gone to another program's window.
                else if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST)
                    done = true;
            } else if (!RepaintOwner(owner, event) && owner && event.window.windowID == ownerId
                       && event.window.event == SDL_WINDOWEVENT_CLOSE) {
                done = true;
            }
            break;
        case SDL_MOUSEMOTION:
            if (event.motion.windowID == id) {
                // Gives -1 over a separator or a disabled item, which clears the highlight.
                const int now = picture.ItemAt(toPixels(event.motion.y));
                if (now != selected) {
                    selected = now;
                    paint();
                }
            }
            break;
        case SDL_MOUSEBUTTONDOWN:
            // A press outside the menu closes it, and does nothing else.
            if (event.button.windowID == id)
                pressedInside = true;
            else
                done = true;
            break;
        case SDL_MOUSEBUTTONUP:
            if (event.button.windowID == id && pressedInside) {
                const int x0 = toPixels(event.button.x), y0 = toPixels(event.button.y);
                // ItemAt checks the height alone, so the sideways check is made here. A release on
                // a separator or a disabled item leaves the menu open.
                if (x0 >= 0 && x0 < picture.Width()) {
                    chosen = picture.ItemAt(y0);
                    done = chosen >= 0;
                }
            }
            break;
        case SDL_KEYDOWN:
            // Keys count whichever window they were sent to, as the owner may still have the
            // keyboard.
            switch (event.key.keysym.sym) {
            case SDLK_ESCAPE:
            case SDLK_F10:
            case SDLK_APPLICATION:
            case SDLK_MENU:
                done = true;
                break;
            case SDLK_UP:
            case SDLK_DOWN:
            case SDLK_HOME:
            case SDLK_END: {
                const SDL_Keycode key = event.key.keysym.sym;
                const int direction = key == SDLK_UP || key == SDLK_END ? -1 : 1;
                // From -1, Step enters at the first item going down and at the last going up,
                // which is what Home and End need.
                const int from = key == SDLK_HOME || key == SDLK_END ? -1 : selected;
                const int next = Step(picture, items.Count(), from, direction);
                if (next != selected) {
                    selected = next;
                    paint();
                }
                break;
            }
            case SDLK_RETURN:
            case SDLK_KP_ENTER:
            case SDLK_SPACE:
                if (selected >= 0) {
                    chosen = selected;
                    done = true;
                }
                break;
            }
            break;
        }
    }
    // Destroyed by hand and not at the end of the scope, because EndModal must run after the
    // window has gone.
    window.reset();
    EndModal(owner, quitRequested);
    return chosen;
}
