#pragma once

#include "core/String.h"

struct SDL_Window;

// Sets a window's title as the window system shows it, one backend per platform
// (WindowTitleLinux.cpp, WindowTitleWindows.cpp).
void SetWindowTitle(SDL_Window* window, const String& title);
