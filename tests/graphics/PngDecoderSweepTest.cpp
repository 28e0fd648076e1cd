/*
 * Damages three valid images in a systematic way, by cutting them at every length and by flipping
 * every bit, and decodes each result. DecodeDamaged turns a decode into an outcome and checks the
 * shape of any bitmap that comes back. The first two sweeps demand rejection each time; the third
 * repairs the CRCs after the damage and accepts either outcome.
 */
#include "PngBuilder.h"
#include "PngFixtures.h"

#include "core/Exception.h"
#include "graphics/PngDecoder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct SweepImage {
    const char* name;
    Bytes png;
};

std::vector<SweepImage> Images()
{
    Bytes rgb(5 * 4 * 3);
    for (std::size_t i = 0; i < rgb.size(); ++i)
        rgb[i] = static_cast<std::uint8_t>(i * 37 + 11);
    const Bytes indices = {0, 1, 2, 1, 0, 2, 2, 1, 0, 1};
    const Bytes palette = {255, 0, 0, 0, 255, 0, 0, 0, 255};
    // Row y takes filter y modulo the list length, so the four RGB rows use filters 0 to 3 and the
    // two palette rows use 4 and 3. Palette entry 2 has no alpha value in tRNS.
    return {
        {"StoredRgb", MakePng(5, 4, 2, rgb, Bytes{0, 1, 2, 3, 4})},
        {"StoredPalette", MakePng(5, 2, 3, indices, Bytes{4, 3}, palette, Bytes{0, 128})},
        {"CompressedRgb", Bytes(std::begin(kMagickRgb), std::end(kMagickRgb))},
    };
}

enum class Outcome { Rejected, Decoded };

// Decodes damaged input; only a clean rejection or a well-formed bitmap is acceptable.
Outcome DecodeDamaged(const Bytes& png, const std::string& what)
{
    // Only Exception counts as a rejection. Something like std::bad_alloc escapes and fails the
    // test.
    try {
        const Bitmap bitmap = PngDecoder::Decode(png);
        EXPECT_GT(bitmap.width, 0) << what;
        EXPECT_GT(bitmap.height, 0) << what;
        EXPECT_LE(bitmap.width, static_cast<int>(PngDecoder::kMaxDimension)) << what;
        EXPECT_LE(bitmap.height, static_cast<int>(PngDecoder::kMaxDimension)) << what;
        EXPECT_EQ(bitmap.pixels.size(), static_cast<std::size_t>(bitmap.width) * bitmap.height) << what;
        return Outcome::Decoded;
    } catch (const Exception&) {
        return Outcome::Rejected;
    }
}

TEST(PngDamageSweep, EveryTruncationIsRejected)
{
    for (const SweepImage& image : Images()) {
        // Without this check, an image that never decodes would pass the whole sweep.
        ASSERT_NO_THROW(PngDecoder::Decode(image.png)) << image.name;
        for (std::size_t length = 0; length < image.png.size(); ++length) {
            const Bytes cut(image.png.begin(), image.png.begin() + static_cast<std::ptrdiff_t>(length));
            EXPECT_EQ(DecodeDamaged(cut, image.name + (" cut at " + std::to_string(length))), Outcome::Rejected);
        }
    }
}

TEST(PngDamageSweep, EverySingleBitFlipIsCaught)
{
    // The CRCs and the signature cover every byte, so no single flipped bit may go unnoticed.
    for (const SweepImage& image : Images())
        for (std::size_t bit = 0; bit < image.png.size() * 8; ++bit) {
            Bytes damaged = image.png;
            // Bit 19, for example, is mask 0x08 in byte 2.
            damaged[bit / 8] ^= static_cast<std::uint8_t>(1u << (bit % 8));
            EXPECT_EQ(DecodeDamaged(damaged, image.name + (" bit " + std::to_string(bit))), Outcome::Rejected);
        }
}

TEST(PngDamageSweep, BitFlipsBehindValidCrcsNeverCrash)
{
    // Repairing the CRCs lets the damage reach the header, zlib and filter checks.
    for (const SweepImage& image : Images()) {
        int decoded = 0;
        for (std::size_t bit = 0; bit < image.png.size() * 8; ++bit) {
            Bytes damaged = image.png;
            damaged[bit / 8] ^= static_cast<std::uint8_t>(1u << (bit % 8));
            // Must come after the flip. A flip inside a CRC field is undone here, which is why
            // some files still decode.
            PngBuilder::FixCrcs(damaged);
            decoded += DecodeDamaged(damaged, image.name + (" bit " + std::to_string(bit))) == Outcome::Decoded;
        }
        // Flips in ancillary chunks and in the chunks' CRCs still decode.
        EXPECT_GT(decoded, 0) << image.name;
    }
}

} // namespace
