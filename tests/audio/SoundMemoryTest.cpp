/*
 * Checks the memory behind sound buffers: large blocks come zeroed and fully resident and are
 * unmapped when freed, sizes that would overflow throw, and a buffer keeps its samples as its
 * storage is replaced by larger and smaller blocks.
 */
#include "ProcessMaps.h"
#include "audio/Voice.h"
#include "audio/SoundMemory.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <limits>
#include <new>
#include <vector>

namespace {

// How many pages of [block, block + bytes) are resident, from mincore.
std::size_t ResidentPages(const void* block, std::size_t bytes)
{
    const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    // One byte per page, a part page counting whole: with 4096-byte pages, 960001 bytes need 235
    // entries.
    std::vector<unsigned char> present((bytes + page - 1) / page);
    // A failure, such as for a block not aligned to a page, gives 0, which matches no block of at
    // least one byte.
    if (mincore(const_cast<void*>(block), bytes, present.data()) != 0)
        return 0;
    std::size_t n = 0;
    for (unsigned char p : present)
        n += p & 1;
    return n;
}

TEST(SoundMemory, LargeBlocksArriveZeroedWithEveryPagePresentAndGoBackToTheSystem)
{
    const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    const std::size_t sizes[] = {1, SoundMemory::kLargeBlock - 1, SoundMemory::kLargeBlock, 10 * 48000 * 2, 960001};
    SoundAllocator<unsigned char> memory;
    for (std::size_t size : sizes) {
        unsigned char* block = memory.allocate(size);
        ASSERT_NE(block, nullptr) << size;
        const bool large = size >= SoundMemory::kLargeBlock;
        if (large) {
            // The point of this memory: no page is left to fault in while the tone is read.
            EXPECT_EQ(ResidentPages(block, size), (size + page - 1) / page) << size;
            // Read only after the residency check, since reading would itself fault in missing
            // pages and hide them.
            std::size_t nonzero = 0;
            for (std::size_t i = 0; i < size; ++i)
                nonzero += block[i] != 0;
            EXPECT_EQ(nonzero, 0u) << size;
        }
        block[0] = 0x5A;
        block[size - 1] = 0xA5;
        EXPECT_EQ(block[size - 1], 0xA5) << size;
        memory.deallocate(block, size);
        if (large) {
            EXPECT_FALSE(vtest::IsMapped(block)) << size;
            // The last byte is looked up too, as an unmapping of too short a length would leave
            // the tail behind.
            EXPECT_FALSE(vtest::IsMapped(block + size - 1)) << size;
        }
    }
}

TEST(SoundMemory, RefusesSizesThatWouldWrapAround)
{
    SoundAllocator<Sample> allocator;
    // With a 64-bit size and two-byte samples, 2^63 elements would multiply to 0 bytes.
    EXPECT_THROW(allocator.allocate(std::numeric_limits<std::size_t>::max() / 2 + 1), std::bad_alloc);
    // Here rounding up to whole pages would wrap: adding 4095 to this size leaves 3994, which is
    // no page at all.
    EXPECT_THROW(SoundMemory::Map(std::numeric_limits<std::size_t>::max() - 100), std::bad_alloc);
}

TEST(SoundMemory, SoundsGrowAndShrinkAcrossTheLargeBlockThreshold)
{
    SoundBuffer sound;
    // Each value follows from its index alone, so the check below needs no second copy; index 1
    // gives 0x9E37.
    for (std::uint32_t i = 0; i < 300000; ++i)
        sound.push_back(static_cast<Sample>(i * 2654435761u >> 16));
    sound.resize(1000);
    // The resize alone keeps the capacity; this asks for a smaller block, into which the 1000
    // samples left must be carried.
    sound.shrink_to_fit();
    std::uint32_t wrong = 0;
    for (std::uint32_t i = 0; i < sound.size(); ++i)
        wrong += sound[i] != static_cast<Sample>(i * 2654435761u >> 16);
    EXPECT_EQ(wrong, 0u);
}

} // namespace
