#pragma once

#include "core/BlockAllocator.h"

#include <cstddef>

// Memory for decoded pictures. A picture is written once, front to back, right after it is
// allocated, so every one of its pages is touched for the first time at start-up. Large
// blocks are placed on their own 2 MiB-aligned mapping and offered to the kernel for
// transparent huge pages: where the kernel takes them, a 1 MiB picture costs one page fault
// instead of 256, and the four times larger picture of a screen of twice the density two
// instead of a thousand. Where the kernel does not, the mapping behaves like any other and only
// the touched pages are used. The bench row that shows it pays: "Picture into fresh memory, 2x
// screen".
struct PixelMemory {
    // Blocks from this size up get their own mapping.
    static constexpr std::size_t kLargeBlock = 256 * 1024;
    static constexpr std::size_t kHugePage = 2 * 1024 * 1024;

    // A 2 MiB-aligned mapping of its own for a large block.
    static void* Map(std::size_t bytes);
    static void Unmap(void* block, std::size_t bytes) noexcept;
};

template <class T> using PixelAllocator = BlockAllocator<T, PixelMemory>;
