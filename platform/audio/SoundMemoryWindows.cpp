#include "audio/SoundMemory.h"

#include "core/VirtualMemoryWindows.h"

// A region of its own, whose pages the system fills as the sound is read into it.
void* SoundMemory::Map(std::size_t bytes)
{
    return VirtualMemory::Commit(bytes);
}

void SoundMemory::Unmap(void* block, std::size_t) noexcept
{
    VirtualMemory::Release(block);
}
