#pragma once

#include "core/Scaling.h"
#include "graphics/SdlHandles.h"

class TForm;

// A form's window on the SDL side: the window, its cursors and its events. Only the
// platform's own sources and the tests include this; a form's public header names none of it.
class FormWindow {
public:
    // The form's window, or null before the form is first shown.
    static SDL_Window* Handle(const TForm& form);
    // Delivers an event for the form's window.
    static void HandleEvent(TForm& form, const SDL_Event& event);
    // Sets the form's cursor afresh for where the pointer is, after another window changed it.
    static void RestoreCursor(TForm& form);
    // Pixels per unit of the window system's coordinates for the form's window; 1 before it is shown.
    static double PixelsPerPoint(const TForm& form);
    // Windows: the form's window as the system knows it (an HWND), or null before it is shown
    // (FormWindowWindows.cpp).
    static void* SystemHandle(const TForm* form);

    SdlWindow window;
    SdlCursor handCursor;
    SDL_Cursor* shownCursor = nullptr;
    // Mouse positions come in the window system's units; controls are placed in pixels.
    double pixelsPerPoint = 1;
    int ToPixels(int points) const { return pixelsPerPoint == 1 ? points : Scaling::Edge(points, pixelsPerPoint); }
};
