#pragma once

#include "core/String.h"

// What the program says about its command line before any window opens: on Linux on the
// standard output, or the standard error for an error; on Windows, where a windowed program
// has neither, in a message box.
class ConsoleMessage {
public:
    static void Show(const String& caption, const String& text, bool error);
};
