/*
 * Takes whole regions from VirtualAlloc and gives them back.
 */
#include "core/VirtualMemoryWindows.h"

#include <new>

#include <windows.h>

void* VirtualMemory::Commit(std::size_t bytes)
{
    void* region = VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    if (!region)
        throw std::bad_alloc();
    return region;
}

void VirtualMemory::Release(void* region) noexcept
{
    // MEM_RELEASE requires size 0 and the exact address Commit returned.
    VirtualFree(region, 0, MEM_RELEASE);
}
