#include "forms/DisplayLoss.h"

#include <X11/Xlib.h>

#include <cerrno>
#include <cstdio>
#include <unistd.h>

namespace {

// Xlib's own handler ends the program through exit(), whose clean-up then closes the windows
// over the dead connection and waits forever for the server's answer, with a core busy all the
// while. No clean-up is owed to a display that is gone, and nothing else is left half done: the
// settings are written whole, or not at all, as each choice is made.
int OnDisplayLost(Display* display)
{
    std::fprintf(stderr, "%s: the connection to the display %s was lost\n", program_invocation_short_name,
                 DisplayString(display));
    std::fflush(stderr);
    _exit(1);
}

} // namespace

void DisplayLoss::EndProgramWhenLost()
{
    XSetIOErrorHandler(OnDisplayLost);
}
