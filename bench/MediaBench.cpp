// The tuner's press handler (Close, Open, Play) against the SDL output with the output kept
// warm, and how soon after Play the audio callback copies the new tone.
// Run with SDL_AUDIODRIVER=dummy (or a real driver) set in the environment.

#include "FreshBlock.h"
#include "WavFile.h"
#include "audio/AudioOutput.h"
#include "audio/AudioProbe.h"
#include "audio/SoundMemory.h"
#include "audio/WaveDecoder.h"
#include "core/LoopTimers.h"
#include "media/TMediaPlayer.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// A 10 s 48 kHz 16-bit mono A4, like the tones the program ships, with their sampler chunk: its
// pitch and a loop of 11 periods.
const std::string& ToneFile()
{
    static const std::string path = [] {
        const std::string p = "/tmp/vt-media-bench-a1.wav";
        constexpr int rate = 48000, frames = 10 * rate;
        std::vector<float> samples(frames);
        for (int i = 0; i < frames; ++i)
            samples[i] = static_cast<float>(16000.0 / 32768.0 * std::sin(2 * std::numbers::pi * 440.0 * i / rate));
        std::vector<std::uint8_t> wav = vtest::EncodeWav(samples, 1, rate, vtest::WavFormat::S16);
        WavWriter::AppendSampler(wav, {440.0, 5760, 5760 + 1200 - 1});
        WavWriter::Write(p, wav);
        return p;
    }();
    return path;
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

double Percentile(std::vector<double> v, double p)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[std::min(v.size() - 1, static_cast<std::size_t>(p * v.size()))];
}

void Press(TMediaPlayer& player)
{
    try {
        player.Close();
        player.FileName = String(ToneFile().c_str());
        player.Open();
        player.Play();
    } catch (const Exception&) {
    }
}

// Kilobytes of a figure of /proc/self/status ("VmHWM:", the peak resident set, or "VmRSS:"), or
// 0 where /proc cannot tell.
double StatusKib(const std::string& field)
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind(field, 0) == 0)
            return std::stod(line.substr(field.size()));
    }
    return 0;
}

// What four held tones at A = 442 Hz add to the peak memory: four tunings a little apart of the
// bench's A (each string's file is tuned by the same ratio), held, each left to the worker to
// finish. The program's own peak memory row measures the whole tuner; this is the part tuning
// adds to it, measured first, before the other rows have raised the peak.
void BM_HeldFourStringsPeakMemory(benchmark::State& state)
{
    TMediaPlayer player(nullptr);
    Press(player);
    for (auto _ : state) {
        const double before = StatusKib("VmHWM:");
        const double residentBefore = StatusKib("VmRSS:");
        player.Hold = true;
        player.NominalFrequency = 440.0;
        for (const double offset : {0.0, 0.01, 0.02, 0.03}) {
            player.Frequency = 442.0 + offset;
            Press(player);
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        state.counters["added_peak_kib"] = StatusKib("VmHWM:") - before;
        state.counters["added_resident_kib"] = StatusKib("VmRSS:") - residentBefore;
        player.Close();
        LoopTimers::RunDue();
    }
}
BENCHMARK(BM_HeldFourStringsPeakMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

// The press durations' median and tail, or the error when the presses played nothing.
void ReportPresses(benchmark::State& state, const TMediaPlayer& player, const std::vector<double>& micros)
{
    if (player.DeviceID() == 0)
        state.SkipWithError("the press failed to open the tone");
    state.counters["median_us"] = Median(micros);
    state.counters["p99_us"] = Percentile(micros, 0.99);
    state.counters["max_us"] = Percentile(micros, 1.0);
}

// The handler's duration, the output open and the file's samples already decoded once.
void BM_PressHandler(benchmark::State& state)
{
    TMediaPlayer player(nullptr);
    Press(player);
    std::vector<double> micros;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        Press(player);
        micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
        state.PauseTiming();
        LoopTimers::RunDue();
        state.ResumeTiming();
    }
    ReportPresses(state, player, micros);
}
BENCHMARK(BM_PressHandler)->Iterations(2000)->Unit(benchmark::kMicrosecond);

// The handler's duration with the output open, at the default pitch (argument 0), at A = 442 Hz
// with the tone tuned before (1), right after a change of A, so that the tone is tuned on the
// press (2), the same held (3), and right after a change of A that had the tone prepared (4), as
// the form does for every string. The goal, on the paths the form's presses take (1 and 4):
// within 1 ms of the default.
void BM_PressHandlerTuned(benchmark::State& state)
{
    TMediaPlayer player(nullptr);
    Press(player);
    player.NominalFrequency = 440.0;
    player.Hold = state.range(0) == 3;
    std::vector<double> micros;
    for (auto _ : state) {
        // Each change of A is a new ratio, which no tuned sound in the cache has.
        player.Frequency = state.range(0) == 0 ? 440.0 : state.range(0) == 1 ? 442.0 : 442.0 + 1e-6 * micros.size();
        if (state.range(0) == 4) {
            state.PauseTiming();
            player.FileName = String(ToneFile().c_str());
            player.Prepare();
            // A key press or a menu choice, then a press on a mark.
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            state.ResumeTiming();
        }
        const auto t0 = Clock::now();
        Press(player);
        micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
        state.PauseTiming();
        LoopTimers::RunDue();
        // The worker finishes the last tone before the next press, as it does between presses.
        std::this_thread::sleep_for(std::chrono::milliseconds(state.range(0) >= 2 ? 30 : 0));
        state.ResumeTiming();
    }
    ReportPresses(state, player, micros);
}
BENCHMARK(BM_PressHandlerTuned)->ArgName("case")->DenseRange(0, 4)->Iterations(200)->Unit(benchmark::kMicrosecond);

// From the handler's entry, and from Play's entry, to the callback's first copy of the
// new tone's samples. The goal is one device period plus 2 ms.
void BM_PressToFirstSamples(benchmark::State& state)
{
    TMediaPlayer player(nullptr);
    Press(player);
    std::vector<double> fromHandler, fromPlay;
    for (auto _ : state) {
        const auto handlerEntry = Clock::now();
        player.Close();
        player.FileName = String(ToneFile().c_str());
        player.Open();
        const auto playEntry = Clock::now();
        player.Play();
        while (AudioProbe::FirstCopyNanos() == 0)
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        const auto copied = Clock::time_point(std::chrono::nanoseconds(AudioProbe::FirstCopyNanos()));
        fromHandler.push_back(std::chrono::duration<double, std::milli>(copied - handlerEntry).count());
        fromPlay.push_back(std::chrono::duration<double, std::milli>(copied - playEntry).count());
        LoopTimers::RunDue();
        // Presses land at random moments relative to the device period.
        std::this_thread::sleep_for(std::chrono::microseconds(1000 + 377 * (fromPlay.size() % 13)));
    }
    const double period = 1000.0 * AudioOutput::kPeriodFrames / kOutputRate;
    state.counters["period_ms"] = period;
    state.counters["median_handler_ms"] = Median(fromHandler);
    state.counters["max_handler_ms"] = Percentile(fromHandler, 1.0);
    state.counters["median_play_ms"] = Median(fromPlay);
    state.counters["p99_play_ms"] = Percentile(fromPlay, 0.99);
    state.counters["max_play_ms"] = Percentile(fromPlay, 1.0);
}
BENCHMARK(BM_PressToFirstSamples)->Iterations(300)->Unit(benchmark::kMillisecond)->UseRealTime();

// The first press after idle pays for decoding the file and opening the device.
void BM_ColdPress(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        AudioOutput::Instance().Shutdown();
        AudioProbe::ClearCache();
        state.ResumeTiming();
        TMediaPlayer player(nullptr);
        Press(player);
    }
}
BENCHMARK(BM_ColdPress)->Iterations(50)->Unit(benchmark::kMillisecond)->UseRealTime();

// What a first press spends on the file alone: reading and converting 10 s of audio.
void BM_DecodeTone(benchmark::State& state)
{
    for (auto _ : state) {
        AudioProbe::ClearCache();
        std::shared_ptr<const SoundBuffer> sound;
        if (WaveDecoder::Load(String(ToneFile().c_str()), sound))
            state.SkipWithError("the tone did not decode");
        benchmark::DoNotOptimize(sound);
    }
}
BENCHMARK(BM_DecodeTone)->Unit(benchmark::kMillisecond);

// A tone read into memory new to the process, as on the press that first plays it: into a
// plain mapping, faulted in page by page as the read writes it (argument 0), or into sound
// memory, whose pages are filled in one call (argument 1).
void BM_DecodeToneFreshPages(benchmark::State& state)
{
    const bool soundMemory = state.range(0) != 0;
    constexpr std::size_t kBytes = 10 * 48000 * sizeof(Sample);
    const int fd = ::open(ToneFile().c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        state.SkipWithError("the tone cannot be opened");
        return;
    }
    for (auto _ : state) {
        FreshBlock<SoundMemory> block(kBytes, soundMemory);
        if (::pread(fd, block.Data(), kBytes, 44) != static_cast<ssize_t>(kBytes)) {
            state.SkipWithError("the tone could not be read");
            break;
        }
        benchmark::DoNotOptimize(block.Data());
        benchmark::ClobberMemory();
    }
    ::close(fd);
}
BENCHMARK(BM_DecodeToneFreshPages)->Arg(0)->Arg(1)->Iterations(100)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
