#include "audio/SoundMemory.h"

#include <windows.h>

#include <new>

// A committed region of its own: its pages are zero-filled on first touch, and the whole
// block goes back to the system when the sound is dropped.
void* SoundMemory::Map(std::size_t bytes)
{
    void* block = VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    if (!block)
        throw std::bad_alloc();
    return block;
}

void SoundMemory::Unmap(void* block, std::size_t) noexcept
{
    VirtualFree(block, 0, MEM_RELEASE);
}
