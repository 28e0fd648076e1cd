#pragma once

struct SDL_Window;
union SDL_Event;
class TForm;

// Tells the windowing system, before `box` is first shown, that it is a dialog box modal to
// `owner`, or to none of the program's windows when `owner` is null: a window manager then
// keeps it above its owner and lets the owner take no input while it is up.
void MarkModal(SDL_Window* box, SDL_Window* owner);

// For the event loop of a window that runs its own, such as the error box or a menu: hands the
// owner the events that repaint it, so that it keeps its picture while taking no input. True
// when the event was one of those.
bool RepaintOwner(TForm* owner, const SDL_Event& event);
// Once that window has gone: the owner shows its own cursor again where the pointer is, and a
// quit request that came in meanwhile goes back to the main loop.
void EndModal(TForm* owner, bool quitRequested);

// Lets the windowing system's late answer to a message for a window that has just gone pass
// unreported; the menu and the error box call it before they open a window of their own.
void IgnoreLateWakeups();
