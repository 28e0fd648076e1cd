#pragma once

#include "core/ExecutableFile.h"

#include <optional>
#include <string>

#include <sys/types.h>

// What Linux tells of the running executable besides its own link to it, /proc/self/exe, which
// cannot always be read (/proc not mounted, a path longer than the link can give) and which names
// the dynamic loader when the program was started through it.
struct ExecutableClues {
    // The path the program was started by: as handed to execve, or to the dynamic loader when
    // it was started through that; relative or absolute.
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

// The executable the clues lead to: the path it was started by made absolute, a final symbolic
// link followed so that the directory is the one the file lies in, and taken only when it is
// still the running image (where the system can no longer tell, when it is a regular file).
// Otherwise /proc/self/exe, beside which no other file lies.
ExecutableFile LocateExecutable(const ExecutableClues& clues);
