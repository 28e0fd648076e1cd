#pragma once

#include <string_view>

struct SDL_Window;

// How many device pixels the desktop wants for each pixel of a layout designed at 96 pixels
// per inch. Where the desktop is read differs by platform: each platform has its backend file
// (DisplayScaleLinux.cpp, DisplayScaleWindows.cpp) defining ForWindow; the rules shared by them live here.
class DisplayScale {
public:
    // The largest factor taken from the desktop; anything beyond it is a broken setting.
    static constexpr double kMax = 4;

    struct Density {
        // Device pixels per layout pixel.
        double scale = 1;
        // Device pixels per unit of the window system's window sizes and mouse positions:
        // 1 where the window system works in device pixels (X11), the scale where it works in
        // logical units (native Wayland).
        double pixelsPerPoint = 1;
    };

    // The density for a window just created (hidden), read from its desktop at start-up.
    static Density ForWindow(SDL_Window* window);
    // For a window just created: a change of its density that the window system announces
    // while the window stays where it is reaches the event loop as
    // SDL_WINDOWEVENT_DISPLAY_CHANGED. Windows announces a new scale of the window's monitor
    // (WM_DPICHANGED); an X11 desktop's settings are read at start-up only.
    static void WatchChanges(SDL_Window* window);

    // The factor an X11 desktop sets, as GTK and Qt read it: GDK_SCALE (an integer) when the
    // variable is set (gdkScale not null), else the Xft.dpi entry of the screen's resource
    // database divided by 96. 1 when neither is there or the value is absurd.
    static double FromX11Settings(const char* gdkScale, std::string_view resources);
    // The value of Xft.dpi in a resource database string ("name:\tvalue" lines), or empty.
    static std::string_view XftDpi(std::string_view resources);
    // The factor for a Windows monitor's dots per inch (0 when unknown). Windows offers
    // settings up to 500 %, so a density beyond kMax is real and gets the largest factor rather
    // than the designed size.
    static double FromWindowsDpi(unsigned dpi);
    // A factor kept as it is when it lies in [1, kMax], else 1: smaller factors are raised to
    // 1 (as Qt does), so the picture is never shown below its designed size.
    static double Sane(double scale);
};
