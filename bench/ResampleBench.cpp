// The resampling library for the tuned tones, chosen by measurement: libsoxr at its quality
// recipes against libsamplerate's sinc converters, on a 10 s bowed-string-like A4 tuned to
// A = 442 Hz. Each row gives the time to resample the whole tone (what a press would wait for
// on the GUI thread) and, as the counter non_partial_db, the level of everything in the result
// that is not one of the tone's partials, in dB below its fundamental (goal: below -70).

#include "PitchAnalysis.h"

#include <benchmark/benchmark.h>
#include <samplerate.h>
#include <soxr.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace {

constexpr int kRate = 48000;
constexpr double kFrom = 440.0;
constexpr double kTo = 442.0;

// 10 s of 1/n partials up to 12 kHz, at 16 bits, as the shipped tones are.
const std::vector<std::int16_t>& Tone()
{
    static const std::vector<std::int16_t> tone = [] {
        std::vector<std::int16_t> out(10 * kRate);
        for (std::size_t i = 0; i < out.size(); ++i) {
            double value = 0;
            for (int k = 1; k * kFrom < 12000.0; ++k) {
                double cycles = k * kFrom * static_cast<double>(i) / kRate;
                value += std::sin(2 * std::numbers::pi * (cycles - std::floor(cycles))) / k;
            }
            out[i] = static_cast<std::int16_t>(std::lround(value * 0.3 * 32767 / 1.9));
        }
        return out;
    }();
    return tone;
}

double NonPartialDb(const std::vector<std::int16_t>& sound)
{
    std::vector<float> steady(sound.begin() + 2 * kRate, sound.begin() + 3 * kRate);
    for (float& v : steady)
        v /= 32768.0f;
    return vtest::NonPartialDb(steady, kRate, kTo);
}

void BM_Resample10sSoxr(benchmark::State& state)
{
    const std::vector<std::int16_t>& tone = Tone();
    std::vector<std::int16_t> out(tone.size());
    soxr_io_spec_t io = soxr_io_spec(SOXR_INT16_I, SOXR_INT16_I);
    io.flags |= SOXR_NO_DITHER;
    const soxr_quality_spec_t quality = soxr_quality_spec(static_cast<unsigned long>(state.range(0)), 0);
    const soxr_runtime_spec_t runtime = soxr_runtime_spec(1);
    for (auto _ : state) {
        std::size_t done = 0;
        if (soxr_oneshot(kTo / kFrom, 1.0, 1, tone.data(), tone.size(), nullptr, out.data(), out.size(), &done, &io,
                         &quality, &runtime)) {
            state.SkipWithError("soxr failed");
            return;
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["non_partial_db"] = NonPartialDb(out);
}
BENCHMARK(BM_Resample10sSoxr)
    ->ArgName("recipe")
    ->Arg(SOXR_QQ)
    ->Arg(SOXR_LQ)
    ->Arg(SOXR_MQ)
    ->Arg(SOXR_HQ)
    ->Arg(SOXR_VHQ)
    ->Unit(benchmark::kMillisecond);

void BM_Resample10sLibsamplerate(benchmark::State& state)
{
    const std::vector<std::int16_t>& tone = Tone();
    std::vector<float> in(tone.size());
    src_short_to_float_array(tone.data(), in.data(), static_cast<int>(tone.size()));
    std::vector<float> out(tone.size());
    std::vector<std::int16_t> rounded(tone.size());
    for (auto _ : state) {
        SRC_DATA data{};
        data.data_in = in.data();
        data.input_frames = static_cast<long>(in.size());
        data.data_out = out.data();
        data.output_frames = static_cast<long>(out.size());
        data.src_ratio = kFrom / kTo;
        if (src_simple(&data, static_cast<int>(state.range(0)), 1) != 0) {
            state.SkipWithError("libsamplerate failed");
            return;
        }
        src_float_to_short_array(out.data(), rounded.data(), static_cast<int>(out.size()));
        benchmark::DoNotOptimize(rounded.data());
    }
    state.counters["non_partial_db"] = NonPartialDb(rounded);
}
BENCHMARK(BM_Resample10sLibsamplerate)
    ->ArgName("converter")
    ->Arg(SRC_SINC_FASTEST)
    ->Arg(SRC_SINC_MEDIUM_QUALITY)
    ->Arg(SRC_SINC_BEST_QUALITY)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
