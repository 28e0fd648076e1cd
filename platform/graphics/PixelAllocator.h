#pragma once

#include <cstddef>
#include <new>

// Memory for decoded pictures. A picture is written once, front to back, right after it is
// allocated, so every one of its pages is touched for the first time at start-up. Large
// blocks are placed on their own 2 MiB-aligned mapping and offered to the kernel for
// transparent huge pages: where the kernel takes them, a 1 MiB picture costs one page fault
// instead of 256, which matters on virtual machines where a fault costs microseconds. Where
// it does not, the mapping behaves like any other and only the touched pages are used.
namespace PixelMemory {

// Blocks from this size up get their own mapping.
inline constexpr std::size_t kLargeBlock = 256 * 1024;
inline constexpr std::size_t kHugePage = 2 * 1024 * 1024;

void* Allocate(std::size_t bytes);
void Free(void* block, std::size_t bytes) noexcept;

} // namespace PixelMemory

template <class T> struct PixelAllocator {
    using value_type = T;

    PixelAllocator() = default;
    template <class U> PixelAllocator(const PixelAllocator<U>&) noexcept { }

    T* allocate(std::size_t n)
    {
        if (n > static_cast<std::size_t>(-1) / sizeof(T))
            throw std::bad_array_new_length();
        return static_cast<T*>(PixelMemory::Allocate(n * sizeof(T)));
    }

    void deallocate(T* block, std::size_t n) noexcept { PixelMemory::Free(block, n * sizeof(T)); }

    template <class U> bool operator==(const PixelAllocator<U>&) const noexcept { return true; }
};
