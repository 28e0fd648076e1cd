#include "graphics/PngRowFilter.h"

namespace {

// The stride is a template parameter so that the compiler sees constant offsets and
// keeps the dependency chains of the separate channels interleaved.
template <std::size_t Bpp> void UnfilterSub(std::uint8_t* row, std::size_t n)
{
    for (std::size_t i = Bpp; i < n; ++i)
        row[i] = static_cast<std::uint8_t>(row[i] + row[i - Bpp]);
}

void UnfilterUp(std::uint8_t* __restrict row, const std::uint8_t* __restrict prev, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i)
        row[i] = static_cast<std::uint8_t>(row[i] + prev[i]);
}

template <std::size_t Bpp>
void UnfilterAverage(std::uint8_t* __restrict row, const std::uint8_t* __restrict prev, std::size_t n)
{
    const std::size_t head = n < Bpp ? n : Bpp;
    for (std::size_t i = 0; i < head; ++i)
        row[i] = static_cast<std::uint8_t>(row[i] + (prev[i] >> 1));
    for (std::size_t i = Bpp; i < n; ++i)
        row[i] = static_cast<std::uint8_t>(row[i] + ((row[i - Bpp] + prev[i]) >> 1));
}

inline int Abs(int v)
{
    return v < 0 ? -v : v;
}

template <std::size_t Bpp>
void UnfilterPaeth(std::uint8_t* __restrict row, const std::uint8_t* __restrict prev, std::size_t n)
{
    // With no left neighbour the predictor always picks the byte above.
    const std::size_t head = n < Bpp ? n : Bpp;
    for (std::size_t i = 0; i < head; ++i)
        row[i] = static_cast<std::uint8_t>(row[i] + prev[i]);
    for (std::size_t i = Bpp; i < n; ++i) {
        const int a = row[i - Bpp];
        const int b = prev[i];
        const int c = prev[i - Bpp];
        const int pa = Abs(b - c);
        const int pb = Abs(a - c);
        const int pc = Abs(a + b - 2 * c);
        // Ties go to a, then b, as the PNG predictor requires.
        int predicted = pb < pa ? b : a;
        const int best = pb < pa ? pb : pa;
        predicted = pc < best ? c : predicted;
        row[i] = static_cast<std::uint8_t>(row[i] + predicted);
    }
}

template <std::size_t Bpp>
void UnfilterFixed(std::uint8_t filter, std::uint8_t* row, const std::uint8_t* prev, std::size_t n)
{
    switch (filter) {
    case 1:
        UnfilterSub<Bpp>(row, n);
        break;
    case 2:
        UnfilterUp(row, prev, n);
        break;
    case 3:
        UnfilterAverage<Bpp>(row, prev, n);
        break;
    case 4:
        UnfilterPaeth<Bpp>(row, prev, n);
        break;
    default:
        break;
    }
}

} // namespace

void PngRowFilter::Unfilter(std::uint8_t filter, std::uint8_t* row, const std::uint8_t* previous, std::size_t length,
                            std::size_t bytesPerPixel)
{
    switch (bytesPerPixel) {
    case 1:
        UnfilterFixed<1>(filter, row, previous, length);
        break;
    case 2:
        UnfilterFixed<2>(filter, row, previous, length);
        break;
    case 3:
        UnfilterFixed<3>(filter, row, previous, length);
        break;
    case 4:
        UnfilterFixed<4>(filter, row, previous, length);
        break;
    default:
        break;
    }
}
