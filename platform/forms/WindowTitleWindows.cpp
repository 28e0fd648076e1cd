#include "forms/WindowTitle.h"

#include <SDL.h>

void SetWindowTitle(SDL_Window* window, const String& title)
{
    // SDL gives Windows the title in UTF-16, so every character shows.
    SDL_SetWindowTitle(window, title.ToUtf8().c_str());
}
