#pragma once

#include "core/String.h"

// The running executable's file: where it lies and the name it goes by.
struct ExecutableFile {
    // Never a relative path: where no path to the running image is to be had, a name beside
    // which no other file lies (on Linux the system's own name for it, /proc/self/exe).
    String path;
    // The file name it goes by, for titles; known even where its path is not.
    String name;

    // The running executable, one backend file per platform (ExecutableFileLinux.cpp,
    // ExecutableFileWindows.cpp).
    static ExecutableFile Running();
};
