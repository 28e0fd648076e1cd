// Compares PngDecoder with libpng on the same PNG bytes.
//
// Built with the benchmarks (-DVT_BUILD_BENCH=ON; bench/run.sh builds and runs it).
// Run:
//   build-bench/bin/png-bench [picture.png] [benchmark flags]
// Without a file it encodes a synthetic 729 x 346 RGB picture with libpng's default settings.

#include "core/Exception.h"
#include "graphics/PngDecoder.h"

#include <benchmark/benchmark.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// The PNG bytes that the three benchmarks read. The BENCHMARK lines only register functions before
// main starts, so main has time to fill this before anything runs. It must not change once the
// runs begin, or the timings would no longer be for the same input.
std::vector<std::uint8_t> g_png;

// Smooth shading with a few hard edges and mild noise, like a drawn picture on a photo-ish background.
std::vector<std::uint8_t> SyntheticRgb(int width, int height)
{
    // Rows are packed with no padding, three bytes a pixel, which is the layout the row stride of
    // 0 in EncodeWithLibpng stands for.
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * height * 3);
    // A fixed seed makes the picture, and so the work timed, the same on every run.
    std::uint32_t seed = 12345;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            seed = seed * 1664525u + 1013904223u;
            // Takes three high bits of the generator, since its low bits repeat after short
            // cycles. The result runs from -3 to 4.
            const int noise = static_cast<int>((seed >> 24) & 7) - 3;
            const double dx = x - width * 0.5, dy = (y - height * 0.5) * 1.8;
            // The right side comes to 25600, so this is an ellipse reaching 320 pixels either side
            // of the centre and about 89 above and below it, less a strip down the middle.
            const bool body = dx * dx / 4.0 + dy * dy < 160.0 * 160.0 / 4.0 * 4.0 && std::abs(dx) > 20;
            const bool string = (x % 97) < 2 && y > 40 && y < height - 40;
            int r = 200 - y / 3 + noise, g = 170 - x / 8 + noise, b = 120 + (x + y) / 20 + noise;
            if (body) {
                r = 150 + static_cast<int>(40 * std::sin(x * 0.05)) + noise;
                g = 80 + static_cast<int>(20 * std::cos(y * 0.07)) + noise;
                b = 30 + noise;
            }
            if (string)
                r = g = b = 235;
            std::uint8_t* p = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
            // At 729 x 346 no value leaves 0 to 255, but a taller picture needs the clamp: at y =
            // 700 red is 200 - 233 = -33 before noise, which the cast alone would turn into 223.
            p[0] = static_cast<std::uint8_t>(std::clamp(r, 0, 255));
            p[1] = static_cast<std::uint8_t>(std::clamp(g, 0, 255));
            p[2] = static_cast<std::uint8_t>(std::clamp(b, 0, 255));
        }
    return rgb;
}

std::vector<std::uint8_t> EncodeWithLibpng(int width, int height, const std::vector<std::uint8_t>& rgb)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGB;
    png_alloc_size_t size = 0;
    // With no buffer, libpng only reports the size needed; the second call does the writing.
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, rgb.data(), 0, nullptr))
        throw std::runtime_error(image.message);
    std::vector<std::uint8_t> png(size);
    if (!png_image_write_to_memory(&image, png.data(), &size, 0, rgb.data(), 0, nullptr))
        throw std::runtime_error(image.message);
    png.resize(size);
    return png;
}

std::vector<std::uint8_t> DecodeWithLibpng(const std::vector<std::uint8_t>& png, png_uint_32 format)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, png.data(), png.size()))
        throw std::runtime_error(image.message);
    // Set after the header is read, because that call fills in the format itself, and before
    // PNG_IMAGE_SIZE, which works out the buffer from it.
    image.format = format;
    std::vector<std::uint8_t> out(PNG_IMAGE_SIZE(image));
    // With no background given, a picture with alpha read as RGB is blended onto the zeroed
    // buffer, that is, onto black. This call also releases what libpng holds, whether it succeeds
    // or fails.
    if (!png_image_finish_read(&image, nullptr, out.data(), 0, nullptr))
        throw std::runtime_error(image.message);
    return out;
}

void PngDecoderDecode(benchmark::State& state)
{
    // The bitmap is made anew in each pass, so its allocation is timed, as the output vector is in
    // the libpng rows.
    for (auto _ : state) {
        Bitmap bitmap = PngDecoder::Decode(g_png);
        benchmark::DoNotOptimize(bitmap.pixels.data());
    }
}

void LibpngToRgb(benchmark::State& state)
{
    for (auto _ : state) {
        auto out = DecodeWithLibpng(g_png, PNG_FORMAT_RGB);
        benchmark::DoNotOptimize(out.data());
    }
}

// BGRA in memory is the same layout as the decoder's 0xAARRGGBB pixels on little-endian machines.
void LibpngToBgra(benchmark::State& state)
{
    for (auto _ : state) {
        auto out = DecodeWithLibpng(g_png, PNG_FORMAT_BGRA);
        benchmark::DoNotOptimize(out.data());
    }
}

BENCHMARK(PngDecoderDecode)->Unit(benchmark::kMicrosecond);
BENCHMARK(LibpngToRgb)->Unit(benchmark::kMicrosecond);
BENCHMARK(LibpngToBgra)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    // The picture counts only as the first argument, ahead of the flags.
    if (argc > 1 && argv[1][0] != '-') {
        std::ifstream file(argv[1], std::ios::binary);
        g_png.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        // Catches a file that cannot be opened as well as one with nothing in it.
        if (g_png.empty()) {
            std::fprintf(stderr, "cannot read %s\n", argv[1]);
            return 1;
        }
        --argc;
        // Closes the gap so that the benchmark library sees only flags. For program, picture and
        // one flag, argc drops from 3 to 2, and the two pointers moved are the flag and the
        // closing null.
        std::memmove(argv + 1, argv + 2, sizeof(char*) * static_cast<std::size_t>(argc));
    } else {
        g_png = EncodeWithLibpng(729, 346, SyntheticRgb(729, 346));
    }

    // Both decoders must agree before their times mean anything.
    const Bitmap ours = PngDecoder::Decode(g_png);
    const std::vector<std::uint8_t> theirs = DecodeWithLibpng(g_png, PNG_FORMAT_BGRA);
    // The sizes are compared first so that memcmp cannot read past the shorter buffer. Alpha is
    // compared too, so both must give an opaque picture the same alpha.
    if (theirs.size() != ours.pixels.size() * 4 || std::memcmp(theirs.data(), ours.pixels.data(), theirs.size()) != 0) {
        std::fprintf(stderr, "PngDecoder and libpng disagree on the picture\n");
        return 1;
    }
    std::printf("PNG: %d x %d, %zu bytes\n", ours.width, ours.height, g_png.size());

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
