#include "graphics/ImageScaler.h"

#include "core/Exception.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

// For one axis: which source pixels each target pixel is made of, and how much of each.
struct Taps {
    std::vector<int> first; // per target pixel, the index of its first entry below
    std::vector<int> count;
    std::vector<int> source;
    std::vector<float> weight;
};

// The area of the source interval [i * ratio, (i + 1) * ratio) that falls on each source pixel.
Taps AreaTaps(int from, int to)
{
    Taps taps;
    const double ratio = static_cast<double>(from) / to;
    for (int i = 0; i < to; ++i) {
        const double begin = i * ratio;
        const double end = (i + 1) * ratio;
        taps.first.push_back(static_cast<int>(taps.source.size()));
        const int last = std::min(from, static_cast<int>(std::ceil(end)));
        for (int j = static_cast<int>(std::floor(begin)); j < last; ++j) {
            const double overlap = std::min(end, j + 1.0) - std::max(begin, static_cast<double>(j));
            if (overlap <= 1e-9)
                continue;
            taps.source.push_back(j);
            taps.weight.push_back(static_cast<float>(overlap / ratio));
        }
        taps.count.push_back(static_cast<int>(taps.source.size()) - taps.first.back());
    }
    return taps;
}

float CatmullRom(double x)
{
    x = std::fabs(x);
    if (x < 1)
        return static_cast<float>(1.5 * x * x * x - 2.5 * x * x + 1);
    if (x < 2)
        return static_cast<float>(-0.5 * x * x * x + 2.5 * x * x - 4 * x + 2);
    return 0;
}

// Four neighbours around the point each target pixel's centre maps to; the edge pixels
// repeat beyond the picture.
Taps CubicTaps(int from, int to)
{
    Taps taps;
    const double ratio = static_cast<double>(from) / to;
    for (int i = 0; i < to; ++i) {
        const double centre = (i + 0.5) * ratio - 0.5;
        const int base = static_cast<int>(std::floor(centre));
        taps.first.push_back(static_cast<int>(taps.source.size()));
        for (int j = base - 1; j <= base + 2; ++j) {
            taps.source.push_back(std::clamp(j, 0, from - 1));
            taps.weight.push_back(CatmullRom(centre - j));
        }
        taps.count.push_back(4);
    }
    return taps;
}

Taps TapsFor(int from, int to)
{
    return to <= from ? AreaTaps(from, to) : CubicTaps(from, to);
}

// Channel values carry 8 fraction bits between the passes, so that the second pass rounds
// only once.
constexpr int kFraction = 256;

std::uint16_t Fixed(float value)
{
    return static_cast<std::uint16_t>(std::clamp(value * kFraction + 0.5f, 0.0f, 255.0f * kFraction));
}

} // namespace

Bitmap ImageScaler::Resize(const Bitmap& source, int width, int height)
{
    if (width < 1 || height < 1 || source.width < 1 || source.height < 1)
        throw EInvalidGraphic("Cannot resize a picture to or from nothing");
    const Taps across = TapsFor(source.width, width);
    const Taps down = TapsFor(source.height, height);

    // Across first, one source row at a time, into a ring that holds as many rows at the target
    // width as one target row is made of: the rows a target row needs are consecutive and move
    // down with it, so each is resampled once and the whole picture is never held twice over.
    int ringRows = 1;
    for (int count : down.count)
        ringRows = std::max(ringRows, count);
    std::vector<std::uint16_t> ring(std::size_t{4} * width * ringRows);
    std::vector<int> ringSource(ringRows, -1);
    const auto acrossRow = [&](int y) -> const std::uint16_t* {
        const int slot = y % ringRows;
        std::uint16_t* out = ring.data() + std::size_t{4} * width * slot;
        if (ringSource[slot] == y)
            return out;
        ringSource[slot] = y;
        // The four channels are read and written as bytes in memory order, which is the same
        // on the way in and out whatever the machine's byte order.
        const auto* in = reinterpret_cast<const std::uint8_t*>(source.pixels.data() + std::size_t(y) * source.width);
        for (int x = 0; x < width; ++x) {
            float s0 = 0, s1 = 0, s2 = 0, s3 = 0;
            const int end = across.first[x] + across.count[x];
            for (int k = across.first[x]; k < end; ++k) {
                const std::uint8_t* p = in + 4 * across.source[k];
                const float w = across.weight[k];
                s0 += w * p[0];
                s1 += w * p[1];
                s2 += w * p[2];
                s3 += w * p[3];
            }
            out[4 * x] = Fixed(s0);
            out[4 * x + 1] = Fixed(s1);
            out[4 * x + 2] = Fixed(s2);
            out[4 * x + 3] = Fixed(s3);
        }
        return out;
    };

    Bitmap result;
    result.width = width;
    result.height = height;
    result.opaque = source.opaque;
    result.pixels.resize(std::size_t(width) * height);
    std::vector<float> sums(std::size_t{4} * width);
    for (int y = 0; y < height; ++y) {
        std::fill(sums.begin(), sums.end(), 0.0f);
        for (int k = down.first[y]; k < down.first[y] + down.count[y]; ++k) {
            const std::uint16_t* row = acrossRow(down.source[k]);
            const float w = down.weight[k];
            for (std::size_t i = 0; i < sums.size(); ++i)
                sums[i] += w * row[i];
        }
        auto* out = reinterpret_cast<std::uint8_t*>(result.pixels.data() + std::size_t(y) * width);
        for (std::size_t i = 0; i < sums.size(); ++i)
            out[i] = static_cast<std::uint8_t>(std::clamp(sums[i] * (1.0f / kFraction) + 0.5f, 0.0f, 255.0f));
    }
    return result;
}
