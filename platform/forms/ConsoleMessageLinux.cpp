/*
 * Writes the text as one UTF-8 line, flushed at once so it appears without delay.
 */
#include "forms/ConsoleMessage.h"

#include <cstdio>

void ConsoleMessage::Show(const String& /*caption*/, const String& text, bool error)
{
    std::FILE* stream = error ? stderr : stdout;
    std::fputs(text.ToUtf8().c_str(), stream);
    std::fputc('\n', stream);
    std::fflush(stream);
}
