#pragma once

#include "core/BlockAllocator.h"

#include <cstddef>

// Memory for decoded sounds. A tone is read into its buffer right after the buffer is
// allocated, on the press that first plays it, so every page of it is new to the process
// then. Mapped with all its pages filled in one call, as large blocks are here, it is read
// faster than into memory faulted in page by page (bench row "Read a tone into fresh memory").
struct SoundMemory {
    // Blocks from this size up get a mapping of their own.
    static constexpr std::size_t kLargeBlock = 256 * 1024;

    // A mapping of its own for a large block, with every page filled in.
    static void* Map(std::size_t bytes);
    static void Unmap(void* block, std::size_t bytes) noexcept;
};

template <class T> using SoundAllocator = BlockAllocator<T, SoundMemory>;
