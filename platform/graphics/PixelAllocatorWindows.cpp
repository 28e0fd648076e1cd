#include "graphics/PixelAllocator.h"

#include <new>

#include <windows.h>

// Windows gives large pages only to processes holding a privilege a desktop program does not
// have, so a large block is simply a committed region of its own.
void* PixelMemory::Map(std::size_t bytes)
{
    void* block = VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    if (!block)
        throw std::bad_alloc();
    return block;
}

void PixelMemory::Unmap(void* block, std::size_t) noexcept
{
    VirtualFree(block, 0, MEM_RELEASE);
}
