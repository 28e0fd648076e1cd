#include "forms/ErrorBox.h"

#include "forms/FormWindow.h"

#include <windows.h>

#include <cstdio>

namespace {

HWND OwnerWindow(TForm* owner)
{
    return static_cast<HWND>(FormWindow::SystemHandle(owner));
}

} // namespace

// On Windows the box is the system's own message box: it draws every script in the
// desktop's font and reads the text to screen readers.
void ErrorBox::Show(const String& caption, const String& text, TForm* owner)
{
    // String and wchar_t are both UTF-16 here.
    const auto* wideText = reinterpret_cast<const wchar_t*>(text.c_str());
    const auto* wideCaption = reinterpret_cast<const wchar_t*>(caption.c_str());
    if (MessageBoxW(OwnerWindow(owner), wideText, wideCaption, MB_ICONERROR | MB_OK) == 0)
        std::fprintf(stderr, "%s: %s\n", caption.ToUtf8().c_str(), text.ToUtf8().c_str());
}

void ErrorBox::ReleaseResources()
{
}
