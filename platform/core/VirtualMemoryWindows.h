#pragma once

#include <cstddef>

// A committed region of its own from Windows' virtual memory: its pages are zero-filled on first
// touch, and the whole region goes back to the system when it is released. Windows alone has it;
// the memory of large pictures and sounds is placed there.
struct VirtualMemory {
    // Throws std::bad_alloc when the system has no room.
    static void* Commit(std::size_t bytes);
    static void Release(void* region) noexcept;
};
