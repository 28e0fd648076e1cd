#pragma once

#include "FakeOutput.h"
#include "WavFile.h"
#include "audio/AudioProbe.h"
#include "core/LoopTimers.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <numbers>
#include <random>
#include <string>
#include <thread>
#include <unistd.h>

// Failed expectations on errors show their text.
inline void PrintTo(const AudioError& error, std::ostream* out)
{
    *out << (error ? error.Text().ToUtf8() : std::string("no error"));
}

namespace audio_test {

// Passes when nothing failed; shows the error's text otherwise.
inline ::testing::AssertionResult Succeeded(const AudioError& error)
{
    if (!error)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << error.Text().ToUtf8();
}

// A decoded sound as floats of full scale 1, for measuring.
inline std::vector<float> ToFloat(const SoundBuffer& sound)
{
    std::vector<float> out(sound.size());
    for (std::size_t i = 0; i < sound.size(); ++i)
        out[i] = sound[i] * kSampleScale;
    return out;
}

inline std::vector<float> Sine(double hz, int rate, double seconds, double amplitude = 0.5, int channels = 1)
{
    const auto frames = static_cast<std::size_t>(seconds * rate);
    std::vector<float> out(frames * static_cast<std::size_t>(channels));
    for (std::size_t i = 0; i < frames; ++i) {
        const auto v
            = static_cast<float>(amplitude * std::sin(2.0 * std::numbers::pi * hz * static_cast<double>(i) / rate));
        for (int c = 0; c < channels; ++c)
            out[i * static_cast<std::size_t>(channels) + static_cast<std::size_t>(c)] = v;
    }
    return out;
}

// The largest step a 0.9 full-scale 440 Hz sine takes between two samples at 48 kHz.
inline const double kSineStep = 0.9 * 2.0 * std::numbers::pi * 440.0 / 48000.0;

// The mixer plays 16-bit samples; the tests build their tones in float first.
inline SoundBuffer Samples(const std::vector<float>& tone)
{
    SoundBuffer samples(tone.size());
    for (std::size_t i = 0; i < tone.size(); ++i)
        samples[i] = static_cast<Sample>(std::lround(tone[i] * 32767.0f));
    return samples;
}

// What the event loop does once a handler returns: runs the deadlines due now, a cut that waits
// for the end of the turn among them.
inline void EndTurn()
{
    LoopTimers::RunDue();
}

// Runs every pending loop deadline, as if the event loop had slept an hour.
inline void RunAllTimers()
{
    LoopTimers::RunDue(LoopTimers::Clock::now() + std::chrono::hours(1));
}

// Lets the event loop run for `span` of real time: sleeps to each deadline and runs it.
inline void RunLoopFor(std::chrono::milliseconds span)
{
    const auto end = LoopTimers::Clock::now() + span;
    for (auto next = LoopTimers::NextDeadline(); next && *next <= end; next = LoopTimers::NextDeadline()) {
        std::this_thread::sleep_until(*next);
        LoopTimers::RunDue();
    }
    std::this_thread::sleep_until(end);
}

// A fresh temporary folder per test, a fake output in place of the sound server's or SDL's, and
// no decoded sounds left over from another test.
class AudioFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A name no other test or run has taken: create_directory fails on one that exists.
        std::random_device random;
        do
            dir = std::filesystem::temp_directory_path() / ("vt-media-" + std::to_string(random()));
        while (!std::filesystem::create_directory(dir));
        AudioProbe::UseOutput(&output);
        AudioProbe::ClearCache();
    }

    void TearDown() override
    {
        // Deadlines the test left behind must not run in the next one.
        LoopTimers::RunDue();
        AudioProbe::UseOutput(nullptr);
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }

    std::filesystem::path WriteTone(const std::string& name, double hz, double seconds, int rate = 48000)
    {
        const auto path = dir / name;
        vtest::WriteWav(path, Sine(hz, rate, seconds), 1, rate, vtest::WavFormat::S16);
        return path;
    }

    std::filesystem::path dir;
    FakeOutput output;
};

} // namespace audio_test
