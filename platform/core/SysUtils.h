#pragma once

#include "core/String.h"

// The directory part of a path, with its trailing separator; empty when there is none.
String ExtractFilePath(const String& path);
// The file-name part of a path, after the last separator.
String ExtractFileName(const String& path);
