// The least SDL2 program that shows and fills a 729 x 346 window; it measures SDL itself, so it includes SDL.
#include <SDL.h>

int main(int, char**)
{
    // The tuner draws through the window system's shared-memory images instead of a GPU
    // renderer; the reference must draw the same way for the comparison to be fair.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_Init(SDL_INIT_VIDEO) != 0)
        return 1;
    SDL_Window* window = SDL_CreateWindow("minimal-window", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 729, 346,
                                          SDL_WINDOW_SHOWN);
    if (!window)
        return 1;
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    if (!surface)
        return 1;
    // The same orange as the tuner's marks, so that one pixel check tells both are painted.
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 255, 168, 0));
    SDL_UpdateWindowSurface(window);

    SDL_Event event;
    while (SDL_WaitEvent(&event)) {
        if (event.type == SDL_QUIT)
            break;
        if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_EXPOSED)
            SDL_UpdateWindowSurface(window);
    }
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
