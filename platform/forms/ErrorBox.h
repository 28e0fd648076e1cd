#pragma once

#include "core/String.h"

class TForm;

// The modal error box: a stop icon, the text and one OK button, captioned with the
// application's title. Enter, Escape, Space and the OK button close it.
class ErrorBox {
public:
    // Returns when the user has dismissed the box. Without a display the text goes to the
    // standard error stream instead, so that no error passes unseen.
    static void Show(const String& caption, const String& text, TForm* owner);

    static void ReleaseResources();
};
