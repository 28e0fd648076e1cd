#pragma once

#include "core/String.h"

#include <optional>
#include <string>

#include <sys/types.h>

// The running executable's file: where it lies and the name it goes by.
struct ExecutableFile {
    // What the system tells of the executable when its own link to it cannot be read, as when
    // /proc is not mounted or the path is longer than that link can give.
    struct Clues {
        // The path the program was started by, as handed to execve; relative or absolute.
        std::string startedAs;
        // The working directory at start-up; empty when unknown.
        std::string startDir;
        struct Identity {
            dev_t device;
            ino_t inode;
        };
        // The running image's device and inode, when the system can still say.
        std::optional<Identity> image;
    };

    // Never a relative path: where no path to the running image is to be had, the system's own
    // name for it, /proc/self/exe, beside which no other file lies.
    String path;
    // The file name it goes by, for titles; known even where its path is not.
    String name;

    // The running executable: on Linux from /proc/self/exe when that can be read, else from
    // the clues; on Windows from GetModuleFileNameW (ExecutableFileWindows.cpp).
    static ExecutableFile Running();
    // Linux: the executable the clues lead to: the path it was started by made absolute, a final
    // symbolic link followed so that the directory is the one the file lies in, and taken only
    // when it is still the running image (where the system can no longer tell, when it is a
    // regular file).
    static ExecutableFile Locate(const Clues& clues);
};
