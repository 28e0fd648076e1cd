#pragma once

#include "core/String.h"

// The directory part of a path, with its trailing separator; empty when there is none.
String ExtractFilePath(const String& path);
// The file-name part of a path, after the last separator.
String ExtractFileName(const String& path);

// Every character in lower case by Unicode's simple (one character to one) mapping;
// characters outside the BMP count as one each, and lone surrogates stay as they are.
String AnsiLowerCase(const String& text);

// The platform's own parts, one backend file each (SysUtilsLinux.cpp, SysUtilsWindows.cpp).

// The number of arguments the program was started with, after its own name.
int ParamCount();
// Argument `index` from 1 to ParamCount(); 0 gives the program's name as it was started;
// empty beyond the last. On Windows from the wide command line, split as the C runtime does.
String ParamStr(int index);

// Whether the character separates a path's directories: "/" on Linux, "\\" and "/" on Windows.
bool IsPathDelimiter(char16_t c);
// Unicode's simple lower-case mapping of one character, as the system's tables have it.
char32_t UnicodeLowerCase(char32_t c);
