#include "core/Exception.h"
#include "graphics/ImageScaler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>

namespace {

Bitmap Make(int width, int height, const std::function<std::uint32_t(int, int)>& pixel)
{
    Bitmap b;
    b.width = width;
    b.height = height;
    b.opaque = true;
    b.pixels.resize(std::size_t(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            b.pixels[std::size_t(y) * width + x] = pixel(x, y);
    return b;
}

int Channel(std::uint32_t p, int c)
{
    return (p >> (8 * c)) & 0xFF;
}

std::uint32_t Grey(int v)
{
    return 0xFF000000u | (std::uint32_t(v) * 0x010101u);
}

constexpr std::uint32_t kOrange = 0xFFFFA800; // the labels' (255, 168, 0)

} // namespace

TEST(ImageScaler, FlatColourStaysExactAtEverySize)
{
    const Bitmap source = Make(58, 56, [](int, int) { return kOrange; });
    const int sizes[][2] = {{58, 56}, {36, 35}, {29, 28}, {45, 41}, {30, 29}, {73, 70}, {116, 112}, {87, 84}};
    for (const auto& [w, h] : sizes) {
        const Bitmap out = ImageScaler::Resize(source, w, h);
        ASSERT_EQ(out.width, w);
        ASSERT_EQ(out.height, h);
        for (std::uint32_t p : out.pixels)
            ASSERT_EQ(p, kOrange) << w << " x " << h;
    }
}

TEST(ImageScaler, SameSizeIsAnExactCopy)
{
    const Bitmap source
        = Make(17, 9, [](int x, int y) { return 0xFF000000u | (std::uint32_t(x * 977 + y * 131) * 2654435761u >> 8); });
    const Bitmap out = ImageScaler::Resize(source, 17, 9);
    EXPECT_TRUE(out.pixels == source.pixels);
}

// A box filter, not a cubic or a pick of the nearest: halving averages each 2 x 2 block.
TEST(ImageScaler, HalvingAveragesEachBlock)
{
    const Bitmap source = Make(8, 6, [](int x, int y) { return Grey((x * 37 + y * 91) % 256); });
    const Bitmap out = ImageScaler::Resize(source, 4, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) {
            const int sum = Channel(source.Pixel(2 * x, 2 * y), 0) + Channel(source.Pixel(2 * x + 1, 2 * y), 0)
                + Channel(source.Pixel(2 * x, 2 * y + 1), 0) + Channel(source.Pixel(2 * x + 1, 2 * y + 1), 0);
            EXPECT_NEAR(Channel(out.Pixel(x, y), 0), sum / 4.0, 0.5) << x << ", " << y;
        }
}

// Reducing a render by 1.25 .. 2 must not ring: across a hard edge every pixel lies between the
// two colours, in order, and the picture's average brightness is kept.
TEST(ImageScaler, ReductionsStayBetweenTheColoursAcrossAnEdgeAndKeepTheAverage)
{
    const Bitmap source = Make(1458, 4, [](int x, int) { return x % 56 < 23 ? Grey(255) : Grey(0); });
    double sourceMean = 0;
    for (std::uint32_t p : source.pixels)
        sourceMean += Channel(p, 1);
    sourceMean /= double(source.pixels.size());
    for (double scale : {1.25, 1.5, 1.75}) {
        const int width = static_cast<int>(std::lround(729 * scale));
        const Bitmap out = ImageScaler::Resize(source, width, 4);
        double mean = 0;
        for (int x = 0; x < width; ++x) {
            const std::uint32_t p = out.Pixel(x, 1);
            ASSERT_EQ(Channel(p, 0), Channel(p, 1)) << "grey stays grey";
            mean += Channel(p, 1);
        }
        EXPECT_NEAR(mean / width, sourceMean, 1.0) << scale;
        // Within one white stripe and the falling edge after it, values never rise again.
        const int stripeEnd = static_cast<int>(23 * width / 1458.0);
        for (int x = 1; x < stripeEnd + 2; ++x)
            EXPECT_LE(Channel(out.Pixel(x, 1), 0), Channel(out.Pixel(x - 1, 1), 0))
                << "at " << x << " (" << scale << ")";
    }
}

// Above twice the density the 2x render is enlarged smoothly: a ramp stays a ramp rather than
// turning into steps.
TEST(ImageScaler, EnlargementInterpolatesSmoothly)
{
    const Bitmap source = Make(40, 2, [](int x, int) { return Grey(5 * x); });
    const Bitmap out = ImageScaler::Resize(source, 100, 5);
    for (int x = 10; x < 90; ++x) {
        const double centre = (x + 0.5) * 40 / 100.0 - 0.5;
        EXPECT_NEAR(Channel(out.Pixel(x, 2), 1), 5 * centre, 1.0) << x;
    }
}

TEST(ImageScaler, RefusesEmptySizes)
{
    const Bitmap source = Make(4, 4, [](int, int) { return kOrange; });
    EXPECT_THROW(ImageScaler::Resize(source, 0, 4), EInvalidGraphic);
    EXPECT_THROW(ImageScaler::Resize(source, 4, 0), EInvalidGraphic);
    EXPECT_THROW(ImageScaler::Resize(Bitmap{}, 4, 4), EInvalidGraphic);
}
