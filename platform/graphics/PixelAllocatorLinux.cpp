#include "graphics/PixelAllocator.h"

#include <sys/mman.h>

#include <cstdint>

namespace {

std::size_t MappedSize(std::size_t bytes)
{
    return (bytes + PixelMemory::kHugePage - 1) / PixelMemory::kHugePage * PixelMemory::kHugePage;
}

} // namespace

void* PixelMemory::Map(std::size_t bytes)
{
    // Rounding up to whole huge pages must not wrap around, nor may the alignment slack.
    if (bytes > SIZE_MAX / 2 - 2 * kHugePage)
        throw std::bad_alloc();
    const std::size_t size = MappedSize(bytes);
    // Map one huge page more than needed, then cut the mapping down to an aligned one.
    const std::size_t reserved = size + kHugePage;
    void* mapped = mmap(nullptr, reserved, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        throw std::bad_alloc();
    const auto start = reinterpret_cast<std::uintptr_t>(mapped);
    const std::uintptr_t aligned = (start + kHugePage - 1) & ~std::uintptr_t{kHugePage - 1};
    if (aligned > start)
        munmap(mapped, aligned - start);
    const std::uintptr_t end = start + reserved;
    if (end > aligned + size)
        munmap(reinterpret_cast<void*>(aligned + size), end - (aligned + size));
    // Only a hint: without transparent huge pages the block still works, page by page.
    madvise(reinterpret_cast<void*>(aligned), size, MADV_HUGEPAGE);
    return reinterpret_cast<void*>(aligned);
}

void PixelMemory::Unmap(void* block, std::size_t bytes) noexcept
{
    munmap(block, MappedSize(bytes));
}
