#pragma once

#include <cstddef>
#include <new>

// A standard allocator that takes its memory from `Memory`, a type with
//   static void* Allocate(std::size_t bytes);   // throws std::bad_alloc
//   static void Free(void* block, std::size_t bytes) noexcept;
// so that containers of large, freshly written blocks (pictures, sounds) can be placed where
// their first touch is cheap.
template <class T, class Memory> struct BlockAllocator {
    using value_type = T;

    BlockAllocator() = default;
    template <class U> BlockAllocator(const BlockAllocator<U, Memory>&) noexcept { }

    T* allocate(std::size_t n)
    {
        if (n > static_cast<std::size_t>(-1) / sizeof(T))
            throw std::bad_array_new_length();
        return static_cast<T*>(Memory::Allocate(n * sizeof(T)));
    }

    void deallocate(T* block, std::size_t n) noexcept { Memory::Free(block, n * sizeof(T)); }

    template <class U> bool operator==(const BlockAllocator<U, Memory>&) const noexcept { return true; }
};
