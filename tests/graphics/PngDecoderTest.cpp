/*
 * Builds valid PNG files from known samples, decodes them and compares the pixels with values
 * worked out separately. Samples supplies repeatable data, MakePng or PngBuilder wraps it in a
 * file, and Expected computes the ARGB value straight from the unfiltered samples. The
 * parameterised tests cover colour types, filters and images larger than one band; the single
 * tests cover truncation counts, opacity, ties in the Paeth filter, split image data, skipped
 * chunks, colour keys and the width limit.
 */
#include "PngBuilder.h"
#include "PngFixtures.h"

#include "core/Exception.h"
#include "graphics/PngDecoder.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>

namespace {

// Deterministic samples that wrap around 255 often, so every filter's modular arithmetic matters.
Bytes Samples(std::size_t count, std::uint32_t seed, int limit = 256)
{
    // The generator relies on unsigned wrap-around and takes its output from bit 16 upwards,
    // because the low bits of such a generator repeat quickly. The limit must lie between 1 and
    // 256; palette images pass 7 so that each index has an entry.
    Bytes out(count);
    for (auto& b : out) {
        seed = seed * 1103515245u + 12345u;
        b = static_cast<std::uint8_t>((seed >> 16) % static_cast<std::uint32_t>(limit));
    }
    return out;
}

// A palette of seven colours; entries 0..3 get the alpha values below through tRNS.
const Bytes kPalette = {10, 20, 30, 250, 0, 5, 0, 0, 0, 255, 255, 255, 1, 2, 3, 99, 98, 97, 200, 100, 50};
// Shorter than the palette on purpose: entries 4 to 6 have no value here and must come out opaque.
const Bytes kPaletteAlpha = {0, 128, 255, 7};

// s points at the first unfiltered sample of one pixel. For colour type 3 that is an index: 1
// selects 250, 0, 5 with alpha 128 and gives 0x80FA0005, while 5 lies beyond the alpha list and
// gives 0xFF636261.
std::uint32_t Expected(std::uint8_t colourType, const std::uint8_t* s)
{
    // The parameters are 32-bit unsigned, so a sample is widened before the shift and an alpha
    // above 127 does not run into a sign bit.
    auto argb = [](std::uint32_t a, std::uint32_t r, std::uint32_t g, std::uint32_t b) {
        return (a << 24) | (r << 16) | (g << 8) | b;
    };
    switch (colourType) {
    case 0:
        return argb(255, s[0], s[0], s[0]);
    case 2:
        return argb(255, s[0], s[1], s[2]);
    case 3: {
        const std::uint8_t* rgb = &kPalette[3 * s[0]];
        return argb(s[0] < kPaletteAlpha.size() ? kPaletteAlpha[s[0]] : 255, rgb[0], rgb[1], rgb[2]);
    }
    case 4:
        return argb(s[1], s[0], s[0], s[0]);
    default:
        return argb(s[3], s[0], s[1], s[2]);
    }
}

using ColourAndFilters = std::tuple<std::uint8_t, Bytes>;

class PngGoodImage : public testing::TestWithParam<ColourAndFilters> { };

TEST_P(PngGoodImage, DecodesExactPixels)
{
    const auto& [colourType, filters] = GetParam();
    const std::uint32_t width = 5, height = 4;
    const std::size_t channels = ChannelsOf(colourType);
    // A palette image has one sample per pixel, and its samples must stay below the number of
    // palette entries, 21 / 3 = 7.
    const Bytes pixels = colourType == 3 ? Samples(width * height, 7, static_cast<int>(kPalette.size() / 3))
                                         : Samples(width * height * channels, colourType + 1);
    const Bytes png = colourType == 3 ? MakePng(width, height, colourType, pixels, filters, kPalette, kPaletteAlpha)
                                      : MakePng(width, height, colourType, pixels, filters);

    const Bitmap bitmap = PngDecoder::Decode(png);

    // These checks stop the test on a wrong size, before the loop reads pixels that might not
    // exist.
    ASSERT_EQ(bitmap.width, 5);
    ASSERT_EQ(bitmap.height, 4);
    ASSERT_EQ(bitmap.pixels.size(), 20u);
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x)
            EXPECT_EQ(bitmap.Pixel(x, y), Expected(colourType, &pixels[(y * width + x) * channels]))
                << "pixel " << x << "," << y;
}

// Each filter alone (which also covers its special case on the first row), and a mix that
// puts every filter below every other.
INSTANTIATE_TEST_SUITE_P(AllColourTypesAndFilters, PngGoodImage,
                         testing::Combine(testing::Values(0, 2, 3, 4, 6),
                                          testing::Values(Bytes{0}, Bytes{1}, Bytes{2}, Bytes{3}, Bytes{4},
                                                          Bytes{4, 3, 2, 1, 0}, Bytes{2, 4, 1, 3})),
                         [](const testing::TestParamInfo<ColourAndFilters>& info) {
                             // Yields names such as Colour2_Filters43210. GoogleTest needs them
                             // unique and made of letters, digits and underscores; to_string
                             // prints the 8-bit values as numbers, not as characters.
                             std::string name = "Colour" + std::to_string(std::get<0>(info.param)) + "_Filters";
                             for (std::uint8_t f : std::get<1>(info.param))
                                 name += std::to_string(f);
                             return name;
                         });

// Rows are restored a band of about 32 KiB at a time; these images span several bands, so
// the filters that read the row above also read it across a band boundary, and the last band
// is a partial one.
struct WideImage {
    const char* name;
    std::uint32_t width;
    std::uint32_t height;
    std::uint8_t colourType;
};

class PngWideImage : public testing::TestWithParam<WideImage> { };

// A raw row takes width * channels + 1 bytes. At 3000 RGB pixels that is 9001, so three rows fit
// in 32 KiB and the tenth is left for a partial band; at 16384 pixels of two channels it is 32769,
// just over 32 KiB.
TEST_P(PngWideImage, DecodesEveryRowOfEveryBand)
{
    const WideImage& image = GetParam();
    const std::size_t channels = ChannelsOf(image.colourType);
    // Widening the width first makes the whole product a size_t.
    const Bytes pixels = Samples(std::size_t{image.width} * image.height * channels, image.width);
    // Seven filters do not line up with bands of three rows, so the rows after a boundary differ:
    // rows 3, 6 and 9 get filters 1, 2 and 3.
    const Bytes filters = {2, 4, 3, 1, 0, 4, 2};

    const Bitmap bitmap = PngDecoder::Decode(MakePng(image.width, image.height, image.colourType, pixels, filters));

    ASSERT_EQ(bitmap.pixels.size(), std::size_t{image.width} * image.height);
    // Mismatches are counted and reported once, since a fault could otherwise print a failure for
    // each of some 250000 pixels.
    std::size_t wrong = 0;
    for (std::uint32_t y = 0; y < image.height; ++y)
        for (std::uint32_t x = 0; x < image.width; ++x)
            if (bitmap.Pixel(x, y)
                != Expected(image.colourType, &pixels[(std::size_t{y} * image.width + x) * channels]))
                ++wrong;
    EXPECT_EQ(wrong, 0u);
}

INSTANTIATE_TEST_SUITE_P(Bands, PngWideImage,
                         testing::Values(WideImage{"ThreeRowsABand", 3000, 10, 2},
                                         WideImage{"OneRowABand", 12000, 5, 6},
                                         WideImage{"RowWiderThanABand", 16384, 3, 4},
                                         WideImage{"ManyBands", 729, 346, 2}, WideImage{"NarrowAndTall", 1, 16384, 0}),
                         [](const testing::TestParamInfo<WideImage>& info) { return std::string(info.param.name); });

TEST(PngDecoder, RgbRowsOfEveryWidthAroundTheVectorStep)
{
    // RGB rows go four pixels a step where the processor allows it, the rest one by one; the
    // widths here end the row at every offset of that step.
    for (std::uint32_t width = 1; width <= 19; ++width) {
        const Bytes pixels = Samples(std::size_t{width} * 2 * 3, width);
        // The second row uses filter 2, so it also depends on the first row having been restored
        // correctly up to its end.
        const Bitmap bitmap = PngDecoder::Decode(MakePng(width, 2, 2, pixels, Bytes{0, 2}));
        for (std::uint32_t y = 0; y < 2; ++y)
            for (std::uint32_t x = 0; x < width; ++x)
                ASSERT_EQ(bitmap.Pixel(x, y), Expected(2, &pixels[(std::size_t{y} * width + x) * 3]))
                    << "width " << width << ", pixel " << x << "," << y;
    }
}

TEST(PngDecoder, CountsTruncatedDataAcrossBands)
{
    const std::uint32_t width = 3000, height = 10;
    // Ten rows of 9001 bytes, 90010 in all.
    const std::size_t raw = std::size_t{height} * (3 * width + 1);
    const Bytes rows = PngBuilder::Filter(Samples(3 * width * height, 5), 3 * width, 3, Bytes{1, 2});
    struct Case {
        std::size_t keep;
        std::string message;
    };
    // The cuts fall one byte before the end, exactly after three rows (27003 bytes) and 17 bytes
    // into the fifth row (36021 bytes), so the count is tested at a row boundary as well as inside
    // a row.
    const Case cases[] = {
        {raw - 1, "image data is truncated (" + std::to_string(raw - 1) + " of " + std::to_string(raw) + " bytes)"},
        {3 * (3 * width + 1), "image data is truncated (" + std::to_string(3 * (3 * width + 1)) + " of "},
        {4 * (3 * width + 1) + 17, "image data is truncated (" + std::to_string(4 * (3 * width + 1) + 17) + " of "},
    };
    for (const Case& c : cases) {
        // The rows are cut before they are packed, so the zlib stream itself is complete and only
        // the amount of image data is wrong.
        const Bytes png = PngBuilder()
                              .Signature()
                              .Chunk("IHDR", PngBuilder::Header(width, height, 8, 2))
                              .Chunk("IDAT", PngBuilder::ZlibStored(Bytes(rows.begin(), rows.begin() + c.keep)))
                              .Chunk("IEND", {})
                              .Data();
        try {
            PngDecoder::Decode(png);
            // Unlike FAIL(), this does not return, so the remaining cases still run.
            ADD_FAILURE() << "kept " << c.keep << " bytes: decoded";
        } catch (const EInvalidGraphic& e) {
            EXPECT_NE(e.Message().ToUtf8().find(c.message), std::string::npos) << e.Message().ToUtf8();
        }
    }
}

TEST(PngDecoder, MarksOnlyFormatsWithoutTransparencyOpaque)
{
    const Bytes grey = {7, 8, 7, 9};
    const Bytes rgb = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    const Bytes index = {0, 1, 2, 3};
    EXPECT_TRUE(PngDecoder::Decode(MakePng(2, 2, 0, grey, Bytes{0})).opaque);
    EXPECT_TRUE(PngDecoder::Decode(MakePng(2, 2, 2, rgb, Bytes{0})).opaque);
    EXPECT_TRUE(PngDecoder::Decode(MakePng(2, 2, 3, index, Bytes{0}, kPalette)).opaque);
    EXPECT_FALSE(PngDecoder::Decode(MakePng(2, 2, 0, grey, Bytes{0}, {}, Bytes{0, 7})).opaque);
    EXPECT_FALSE(PngDecoder::Decode(MakePng(2, 2, 3, index, Bytes{0}, kPalette, kPaletteAlpha)).opaque);
    // Both pixels have alpha 255, yet the result is not opaque: the format decides, not the
    // values.
    EXPECT_FALSE(PngDecoder::Decode(MakePng(2, 1, 6, Bytes(8, 255), Bytes{0})).opaque);
}

TEST(PngDecoder, PaethBreaksTiesInPredictorOrder)
{
    // Pixel (1,1) sees a=10, b=40, c=20: b and c tie and b must win. Pixel (2,1) sees
    // a=100, b=10, c=40: a and c tie and a must win. Random samples almost never tie.
    const Bytes grey = {20, 40, 10, 10, 100, 77};

    // For (1,1) the estimate is 10 + 40 - 20 = 30, at distance 10 from both b and c. For (2,1) it
    // is 100 + 10 - 40 = 70, at distance 30 from both a and c. Choosing c instead would restore 80
    // and 17 in place of 100 and 77.
    const Bitmap bitmap = PngDecoder::Decode(MakePng(3, 2, 0, grey, Bytes{4}));

    EXPECT_EQ(bitmap.pixels, (Bitmap::Pixels{0xFF141414, 0xFF282828, 0xFF0A0A0A, 0xFF0A0A0A, 0xFF646464, 0xFF4D4D4D}));
}

TEST(PngDecoder, ReadsImageFromAnotherEncoder)
{
    const Bitmap bitmap = PngDecoder::Decode(kMagickRgb);

    ASSERT_EQ(bitmap.width, 6);
    ASSERT_EQ(bitmap.height, 4);
    for (std::uint32_t y = 0; y < 4; ++y)
        for (std::uint32_t x = 0; x < 6; ++x) {
            // The formula has to match the picture stored in the fixture. At (5,3) it gives 221,
            // 195 and 350 % 256 = 94; only blue ever wraps in an image of this size.
            const std::uint32_t r = (40 * x + 7 * y) % 256, g = (60 * y + 3 * x) % 256, b = (23 * x * y + 5) % 256;
            EXPECT_EQ(bitmap.Pixel(x, y), 0xFF000000u | (r << 16) | (g << 8) | b) << "pixel " << x << "," << y;
        }
}

TEST(PngDecoder, JoinsImageDataSplitOverManyChunks)
{
    const Bytes pixels = Samples(5 * 4 * 3, 3);
    // Blocks of at most 7 bytes give the 64 raw bytes many block headers, each of which is then
    // spread over several chunks.
    const Bytes stream = PngBuilder::ZlibStored(PngBuilder::Filter(pixels, 15, 3, Bytes{4}), 7);
    PngBuilder png;
    png.Signature().Chunk("IHDR", PngBuilder::Header(5, 4, 8, 2));
    // An empty IDAT comes before the zlib header and after each byte, so a chunk without data must
    // neither end the stream nor count as an error.
    png.Chunk("IDAT", {});
    for (std::uint8_t byte : stream) {
        png.Chunk("IDAT", Bytes{byte});
        png.Chunk("IDAT", {});
    }
    png.Chunk("IEND", {});

    EXPECT_EQ(PngDecoder::Decode(png.Data()).pixels, PngDecoder::Decode(MakePng(5, 4, 2, pixels, Bytes{4})).pixels);
}

TEST(PngDecoder, SkipsAncillaryChunksAndSuggestedPalette)
{
    const Bytes pixels = Samples(3 * 2 * 3, 11);
    PngBuilder png;
    png.Signature().Chunk("IHDR", PngBuilder::Header(3, 2, 8, 2));
    // The lower-case first letter marks the chunk as ancillary, so an unknown one may be skipped.
    // The PLTE below is only a suggestion in an RGB image and must not alter the pixels.
    png.Chunk("vtXx", Bytes{1, 2, 3});
    png.Chunk("PLTE", Bytes{1, 2, 3, 4, 5, 6});
    png.Chunk("IDAT", PngBuilder::ZlibStored(PngBuilder::Filter(pixels, 9, 3, Bytes{1})));
    png.Chunk("tEXt", Bytes{'a', 0, 'b'});
    png.Chunk("IEND", {});

    const Bitmap bitmap = PngDecoder::Decode(png.Data());

    // Pixel (2,1) starts at sample (1 * 3 + 2) * 3 = 15.
    EXPECT_EQ(bitmap.Pixel(2, 1), 0xFF000000u | (pixels[15] << 16) | (pixels[16] << 8) | pixels[17]);
}

TEST(PngDecoder, ColourKeyMakesMatchingPixelsTransparent)
{
    const Bytes grey = {7, 8, 7, 9};
    // The key is a 16-bit big-endian sample, so 0, 7 means 7. Matching pixels lose their alpha but
    // keep their colour.
    const Bitmap g = PngDecoder::Decode(MakePng(2, 2, 0, grey, Bytes{0}, {}, Bytes{0, 7}));
    EXPECT_EQ(g.pixels, (Bitmap::Pixels{0x00070707, 0xFF080808, 0x00070707, 0xFF090909}));

    // The pixels differ only in blue, which shows that all three samples must match the key.
    const Bytes rgb = {1, 2, 3, 1, 2, 4};
    const Bitmap c = PngDecoder::Decode(MakePng(2, 1, 2, rgb, Bytes{0}, {}, Bytes{0, 1, 0, 2, 0, 3}));
    EXPECT_EQ(c.pixels, (Bitmap::Pixels{0x00010203, 0xFF010204}));

    // A 16-bit key above 255 cannot match any 8-bit sample.
    const Bitmap none = PngDecoder::Decode(MakePng(2, 2, 0, grey, Bytes{0}, {}, Bytes{1, 7}));
    EXPECT_EQ(none.Pixel(0, 0), 0xFF070707u);
}

TEST(PngDecoder, AcceptsLargestAllowedWidth)
{
    // The limit is inclusive. With filter 1 each pixel builds on the one to its left, so the last
    // value, 200 or 0xC8, is right only if the whole row was restored.
    const std::uint32_t width = PngDecoder::kMaxDimension;
    Bytes pixels(width);
    pixels.back() = 200;

    const Bitmap bitmap = PngDecoder::Decode(MakePng(width, 1, 0, pixels, Bytes{1}));

    ASSERT_EQ(bitmap.width, static_cast<int>(width));
    EXPECT_EQ(bitmap.Pixel(static_cast<int>(width) - 1, 0), 0xFFC8C8C8u);
}

} // namespace
