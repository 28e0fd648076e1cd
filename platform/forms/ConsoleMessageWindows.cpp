/*
 * Shows the text in a system message box that has no owner window.
 */
#include "forms/ConsoleMessage.h"

#include <windows.h>

#include <cstdio>

void ConsoleMessage::Show(const String& caption, const String& text, bool error)
{
    // String and wchar_t are both UTF-16 here.
    const auto* wideText = reinterpret_cast<const wchar_t*>(text.c_str());
    const auto* wideCaption = reinterpret_cast<const wchar_t*>(caption.c_str());
    // MessageBoxW returns 0 only on failure; the text then goes to a standard stream.
    if (MessageBoxW(nullptr, wideText, wideCaption, (error ? MB_ICONERROR : MB_ICONINFORMATION) | MB_OK) == 0)
        std::fprintf(error ? stderr : stdout, "%s\n", text.ToUtf8().c_str());
}
