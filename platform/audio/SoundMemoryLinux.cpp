/*
 * Gives each sound block an anonymous private mapping of its own, rounded up to whole pages. Unmap
 * repeats the rounding, so it must be given the same byte count as Map.
 */
#include "audio/SoundMemory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <new>

namespace {

std::size_t PageSize()
{
    static const std::size_t size = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    return size;
}

std::size_t MappedSize(std::size_t bytes)
{
    // With 4096-byte pages, 5000 bytes become 8192.
    return (bytes + PageSize() - 1) / PageSize() * PageSize();
}

} // namespace

void* SoundMemory::Map(std::size_t bytes)
{
    // Rounding up to whole pages must not wrap around.
    if (bytes > SIZE_MAX - PageSize())
        throw std::bad_alloc();
    void* block
        = mmap(nullptr, MappedSize(bytes), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
    if (block == MAP_FAILED)
        throw std::bad_alloc();
    return block;
}

void SoundMemory::Unmap(void* block, std::size_t bytes) noexcept
{
    munmap(block, MappedSize(bytes));
}
