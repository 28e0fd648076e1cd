#include "graphics/PixelAllocator.h"

#include "core/VirtualMemoryWindows.h"

// Windows gives large pages only to processes holding a privilege a desktop program does not
// have, so a large block is simply a region of its own.
void* PixelMemory::Map(std::size_t bytes)
{
    return VirtualMemory::Commit(bytes);
}

void PixelMemory::Unmap(void* block, std::size_t) noexcept
{
    VirtualMemory::Release(block);
}
