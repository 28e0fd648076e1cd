#include "graphics/Adler32.h"

#include <algorithm>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define VT_HAVE_X86_SUMS 1
#endif

namespace {

constexpr std::uint32_t kModulus = 65521;
// The most bytes that can be summed before the 32-bit sums must be reduced: the largest n
// with 255 n (n + 1) / 2 + (n + 1) (kModulus - 1) below 2^32.
constexpr std::size_t kMaxRun = 5552;

void UpdateScalar(std::uint32_t& a, std::uint32_t& b, const std::uint8_t* p, std::size_t n)
{
    while (n > 0) {
        const std::size_t run = std::min(n, kMaxRun);
        for (std::size_t i = 0; i < run; ++i) {
            a += p[i];
            b += a;
        }
        a %= kModulus;
        b %= kModulus;
        p += run;
        n -= run;
    }
}

#ifdef VT_HAVE_X86_SUMS
// Over one step of 16 bytes x0..x15 starting from sums (a, b):
//   a' = a + (x0 + ... + x15)
//   b' = b + 16 a + (16 x0 + 15 x1 + ... + 1 x15)
// so within a run the 16 a terms add up to 16 times the sum of the a values seen at the
// start of each step, which is kept in its own vector and multiplied out at the end.
__attribute__((target("ssse3"))) std::size_t UpdateVector(std::uint32_t& a, std::uint32_t& b, const std::uint8_t* p,
    std::size_t n)
{
    const __m128i weights = _mm_setr_epi8(16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1);
    const __m128i ones = _mm_set1_epi16(1);
    const __m128i zero = _mm_setzero_si128();
    // A multiple of 16 no larger than kMaxRun.
    constexpr std::size_t kVectorRun = kMaxRun / 16 * 16;
    std::size_t done = 0;
    while (n - done >= 16) {
        const std::size_t run = std::min(n - done, kVectorRun) / 16 * 16;
        __m128i sums = _mm_cvtsi32_si128(static_cast<int>(a)); // a, in lane 0
        __m128i startSums = zero;                              // the a values at each step, summed
        __m128i weighted = zero;
        for (std::size_t i = 0; i < run; i += 16) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + done + i));
            startSums = _mm_add_epi32(startSums, sums);
            sums = _mm_add_epi32(sums, _mm_sad_epu8(bytes, zero));
            weighted = _mm_add_epi32(weighted, _mm_madd_epi16(_mm_maddubs_epi16(bytes, weights), ones));
        }
        // Fold the lanes: sad leaves its two sums in lanes 0 and 2.
        auto total = [](__m128i v) {
            v = _mm_add_epi32(v, _mm_shuffle_epi32(v, _MM_SHUFFLE(1, 0, 3, 2)));
            v = _mm_add_epi32(v, _mm_shuffle_epi32(v, _MM_SHUFFLE(2, 3, 0, 1)));
            return static_cast<std::uint32_t>(_mm_cvtsi128_si32(v));
        };
        a = total(sums) % kModulus;
        b = (b + 16 * (total(startSums) % kModulus) + total(weighted) % kModulus) % kModulus;
        done += run;
    }
    return done;
}
#endif

} // namespace

Adler32::Adler32()
{
#ifdef VT_HAVE_X86_SUMS
    vectorSums_ = __builtin_cpu_supports("ssse3");
#endif
}

void Adler32::Update(std::span<const std::uint8_t> bytes)
{
    const std::uint8_t* p = bytes.data();
    std::size_t n = bytes.size();
#ifdef VT_HAVE_X86_SUMS
    if (vectorSums_) {
        const std::size_t done = UpdateVector(sum_, sumOfSums_, p, n);
        p += done;
        n -= done;
    }
#endif
    UpdateScalar(sum_, sumOfSums_, p, n);
}
