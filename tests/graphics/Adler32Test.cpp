#include "PngBuilder.h"
#include "graphics/Adler32.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

Bytes Pattern(const std::string& kind, std::size_t size)
{
    Bytes bytes(size);
    std::uint32_t seed = 12345;
    for (std::size_t i = 0; i < size; ++i) {
        seed = seed * 1103515245u + 12345u;
        bytes[i] = kind == "zeros" ? 0 : kind == "ff" ? 0xFF : static_cast<std::uint8_t>(seed >> 16);
    }
    return bytes;
}

// Sizes around the 16-byte step and around the longest run between reductions (5552 bytes);
// all 0xFF is the case that brings the sums closest to overflowing.
TEST(Adler32, MatchesTheDefinitionForEverySizeAndSplit)
{
    const std::size_t sizes[] = {0, 1, 15, 16, 17, 31, 32, 33, 5535, 5536, 5537, 5551, 5552, 5553, 11104, 11105,
        65536 + 7, 300000};
    for (const std::string kind : {"random", "ff", "zeros"}) {
        for (std::size_t size : sizes) {
            const Bytes data = Pattern(kind, size);
            const std::uint32_t expected = PngBuilder::Adler32(data);

            Adler32 whole;
            whole.Update(data);
            EXPECT_EQ(whole.Value(), expected) << kind << ", " << size << " bytes at once";

            // Uneven pieces, so that steps start at every alignment and runs end early.
            Adler32 pieces;
            std::size_t at = 0;
            for (std::size_t piece = 1; at < size; piece = piece * 3 + 1) {
                const std::size_t n = std::min(std::max<std::size_t>(1, piece % 9000), size - at);
                pieces.Update(std::span<const std::uint8_t>(data).subspan(at, n));
                at += n;
            }
            EXPECT_EQ(pieces.Value(), expected) << kind << ", " << size << " bytes in pieces";
        }
    }
}

TEST(Adler32, StartsAtOne)
{
    EXPECT_EQ(Adler32().Value(), 1u);
    Adler32 a;
    a.Update(Bytes{'W', 'i', 'k', 'i', 'p', 'e', 'd', 'i', 'a'});
    EXPECT_EQ(a.Value(), 0x11E60398u);
}

} // namespace
