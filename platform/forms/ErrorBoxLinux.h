#pragma once

#include "core/String.h"
#include "graphics/SdlHandles.h"

// On Linux the error box is drawn by the program itself, in the desktop's font
// (ErrorBoxLinux.cpp). Lays out and draws the box's client area; its window shows exactly this
// surface.
SdlSurface RenderErrorBox(const String& text);
