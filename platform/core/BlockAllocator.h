#pragma once

#include <cstddef>
#include <new>

// A standard allocator for containers of large blocks that are written right after they are
// allocated, such as sounds. Small blocks come from the heap; blocks from
// Memory::kLargeBlock up from `Memory`, a type with
//   static constexpr std::size_t kLargeBlock;
//   static void* Map(std::size_t bytes);                 // throws std::bad_alloc
//   static void Unmap(void* block, std::size_t bytes) noexcept;
// which places them where their first touch is cheap.
template <class T, class Memory> struct BlockAllocator {
    using value_type = T;

    BlockAllocator() = default;
    template <class U> BlockAllocator(const BlockAllocator<U, Memory>&) noexcept { }

    T* allocate(std::size_t n)
    {
        if (n > static_cast<std::size_t>(-1) / sizeof(T))
            throw std::bad_array_new_length();
        const std::size_t bytes = n * sizeof(T);
        return static_cast<T*>(bytes < Memory::kLargeBlock ? ::operator new(bytes) : Memory::Map(bytes));
    }

    void deallocate(T* block, std::size_t n) noexcept
    {
        if (!block)
            return;
        const std::size_t bytes = n * sizeof(T);
        if (bytes < Memory::kLargeBlock)
            ::operator delete(block);
        else
            Memory::Unmap(block, bytes);
    }

    template <class U> bool operator==(const BlockAllocator<U, Memory>&) const noexcept { return true; }
};
