#pragma once

struct SDL_Window;

// Tells the windowing system, before `box` is first shown, that it is a dialog box modal to
// `owner`, or to none of the program's windows when `owner` is null: a window manager then
// keeps it above its owner and lets the owner take no input while it is up.
void MarkModal(SDL_Window* box, SDL_Window* owner);
