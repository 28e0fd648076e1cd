/*
 * Tests PixelAllocator and PixelMemory by writing to their blocks and by asking which addresses
 * the process still has mapped. Blocks of kLargeBlock bytes or more must start on a kHugePage
 * boundary and be unmapped once freed; smaller ones are only checked for being writable.
 */
#include "ProcessMaps.h"
#include "graphics/PixelAllocator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <new>
#include <vector>

namespace {

using vtest::IsMapped;
using vtest::VirtualSizeKib;

TEST(PixelMemory, EveryBlockIsWritableToItsLastByteAndLargeOnesGoBackToTheSystem)
{
    const std::size_t sizes[] = {1,
                                 PixelMemory::kLargeBlock - 1,
                                 PixelMemory::kLargeBlock,
                                 PixelMemory::kHugePage,
                                 PixelMemory::kHugePage + 1,
                                 729 * 346 * 4,
                                 5 * PixelMemory::kHugePage - 4096};
    PixelAllocator<unsigned char> memory;
    for (std::size_t size : sizes) {
        unsigned char* block = memory.allocate(size);
        ASSERT_NE(block, nullptr) << size;
        // One write per 4096 bytes reaches across the block; the last byte is written separately
        // because the stride can miss it.
        for (std::size_t i = 0; i < size; i += 4096)
            block[i] = static_cast<unsigned char>(i >> 12);
        block[size - 1] = 0xA5;
        EXPECT_EQ(block[size - 1], 0xA5) << size;
        const bool large = size >= PixelMemory::kLargeBlock;
        if (large) {
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % PixelMemory::kHugePage, 0u) << size;
        }
        memory.deallocate(block, size);
        if (large) {
            EXPECT_FALSE(IsMapped(block)) << size;
            EXPECT_FALSE(IsMapped(block + size - 1)) << size;
        }
    }
}

TEST(PixelMemory, AligningALargeBlockLeavesNothingMappedBehind)
{
    // Each block is cut out of a larger mapping; a slack left mapped would add up to a huge
    // page per block here.
    const std::size_t before = VirtualSizeKib();
    for (int i = 0; i < 32; ++i)
        PixelMemory::Unmap(PixelMemory::Map(729 * 346 * 4), 729 * 346 * 4);
    // The margin tolerates unrelated growth: 4096 KiB over 32 rounds is 128 KiB each.
    EXPECT_LT(VirtualSizeKib(), before + 4096);
}

TEST(PixelMemory, RefusesSizesThatWouldWrapAround)
{
    PixelAllocator<std::uint32_t> allocator;
    // With four-byte elements, max / 2 of them need about twice what size_t can hold; max - 100
    // bytes fit, but leave no room for the larger mapping.
    EXPECT_THROW(allocator.allocate(std::numeric_limits<std::size_t>::max() / 2), std::bad_alloc);
    EXPECT_THROW(PixelMemory::Map(std::numeric_limits<std::size_t>::max() - 100), std::bad_alloc);
}

TEST(PixelMemory, VectorsGrowAcrossTheLargeBlockThreshold)
{
    std::vector<std::uint32_t, PixelAllocator<std::uint32_t>> pixels;
    for (std::uint32_t i = 0; i < 300000; ++i)
        pixels.push_back(i * 2654435761u);
    // Counting mismatches gives one failure at the end instead of up to 300000 messages.
    std::uint32_t wrong = 0;
    for (std::uint32_t i = 0; i < pixels.size(); ++i)
        wrong += pixels[i] != i * 2654435761u;
    EXPECT_EQ(wrong, 0u);
}

} // namespace
