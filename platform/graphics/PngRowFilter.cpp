/*
 * Restores a filtered row by adding to each byte a prediction made from bytes already restored:
 * the one a pixel to the left, the one above, or both. Unfilter picks the predictor, and sums wrap
 * modulo 256. Rows must be restored from top to bottom, since each needs the finished row above
 * it.
 */
#include "graphics/PngRowFilter.h"

namespace {

void UnfilterSub(std::uint8_t* row, std::size_t n, std::size_t bpp)
{
    // The first pixel has no left neighbour and stays as it is. Going forward matters, because
    // row[i - bpp] must already be restored.
    for (std::size_t i = bpp; i < n; ++i)
        row[i] = static_cast<std::uint8_t>(row[i] + row[i - bpp]);
}

void UnfilterUp(std::uint8_t* __restrict row, const std::uint8_t* __restrict prev, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i)
        row[i] = static_cast<std::uint8_t>(row[i] + prev[i]);
}

void UnfilterAverage(std::uint8_t* __restrict row, const std::uint8_t* __restrict prev, std::size_t n,
                     std::size_t bpp)
{
    const std::size_t head = n < bpp ? n : bpp;
    for (std::size_t i = 0; i < head; ++i)
        row[i] = static_cast<std::uint8_t>(row[i] + (prev[i] >> 1));
    // The sum is made in int, so its ninth bit survives the halving: (200 + 101) >> 1 is 150.
    for (std::size_t i = bpp; i < n; ++i)
        row[i] = static_cast<std::uint8_t>(row[i] + ((row[i - bpp] + prev[i]) >> 1));
}

inline int Abs(int v)
{
    return v < 0 ? -v : v;
}

void UnfilterPaeth(std::uint8_t* __restrict row, const std::uint8_t* __restrict prev, std::size_t n,
                   std::size_t bpp)
{
    // With no left neighbour the predictor always picks the byte above.
    const std::size_t head = n < bpp ? n : bpp;
    for (std::size_t i = 0; i < head; ++i)
        row[i] = static_cast<std::uint8_t>(row[i] + prev[i]);
    for (std::size_t i = bpp; i < n; ++i) {
        const int a = row[i - bpp];
        const int b = prev[i];
        const int c = prev[i - bpp];
        // These are the distances of a + b - c from a, b and c, simplified. With a = 100, b = 120,
        // c = 110 they are 10, 10 and 0, so c is chosen.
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

} // namespace

void PngRowFilter::Unfilter(std::uint8_t filter, std::uint8_t* row, const std::uint8_t* previous, std::size_t length,
                            std::size_t bytesPerPixel)
{
    switch (filter) {
    case 1:
        UnfilterSub(row, length, bytesPerPixel);
        break;
    case 2:
        UnfilterUp(row, previous, length);
        break;
    case 3:
        UnfilterAverage(row, previous, length, bytesPerPixel);
        break;
    case 4:
        UnfilterPaeth(row, previous, length, bytesPerPixel);
        break;
    // Filter 0 stores the bytes unchanged, so there is nothing to undo.
    default:
        break;
    }
}
