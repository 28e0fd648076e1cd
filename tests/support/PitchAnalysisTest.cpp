/*
 * Checks the measuring functions against synthetic signals whose pitch, level and breaks are known
 * by construction. Two parameterised suites, one for pitch and one for clicks, run tables of named
 * cases that each carry a function to build their signal. The plain tests cover limits, errors and
 * options. Expected positions are sample counts at kRate, so 0.1 s is 4800.
 */
#include "PitchAnalysis.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

using namespace testsignals;
using vtest::CentsBetween;

namespace {

// The test passes hz to make, so the frequency synthesised and the one expected cannot drift
// apart.
struct PitchCase {
    std::string name;
    double hz;
    std::function<std::vector<float>(double hz)> make;
    double toleranceCents;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// PitchCase; it makes failures show the case name.
void PrintTo(const PitchCase& c, std::ostream* os)
{
    *os << c.name;
}

class EstimateFrequencyTest : public ::testing::TestWithParam<PitchCase> { };

} // namespace

// The tone tests trust this estimator to a tenth of a cent, so it must be an order of
// magnitude better than that on signals whose frequency is known exactly.
TEST_P(EstimateFrequencyTest, MeasuresKnownFrequency)
{
    const PitchCase& c = GetParam();
    std::vector<float> signal = c.make(c.hz);
    double measured = vtest::EstimateFrequency(signal, kRate);
    // Comparing in cents gives the tolerance the same musical meaning at any pitch: 0.01 cent is
    // about 0.0025 Hz at 440 Hz.
    EXPECT_NEAR(CentsBetween(measured, c.hz), 0.0, c.toleranceCents) << "measured " << measured << " Hz";
}

// The last argument builds test names from the case names, which must therefore be unique and made
// of characters GoogleTest accepts.
INSTANTIATE_TEST_SUITE_P(
    Signals, EstimateFrequencyTest,
    ::testing::Values(
        PitchCase{"LowSine", 55.0, [](double hz) { return Sine(hz, 0.5, 4.0); }, 0.01},
        PitchCase{"SawG3", 196.0, [](double hz) { return Harmonic(hz, SawAmplitudes(hz, 0.4), 3.0); }, 0.01},
        PitchCase{"OddFrequencyWithPhase", 293.6648, [](double hz) { return Sine(hz, 0.3, 3.0, 0.05, 1.234); }, 0.01},
        PitchCase{"NoisySine", 440.0,
                  [](double hz) {
                      // Noise of 0.005 RMS under a sine of 0.354 RMS is a ratio of about 37 dB.
                      auto s = Sine(hz, 0.5, 3.0);
                      AddNoise(s, 0.005);
                      return s;
                  },
                  0.01},
        PitchCase{"StrongSecondHarmonic", 659.2551,
                  [](double hz) {
                      // The period is still that of the weaker first partial, which is what must
                      // be reported.
                      return Harmonic(hz, {0.2, 0.5, 0.1}, 2.0);
                  },
                  0.01},
        PitchCase{"ShortHighSine", 1567.98, [](double hz) { return Sine(hz, 0.5, 0.5, 0.01); }, 0.05},
        PitchCase{"QuietSine", 440.0, [](double hz) { return Sine(hz, 0.001, 2.0); }, 0.05}),
    [](const auto& info) { return info.param.name; });

TEST(PitchAnalysisTest, ResolvesATenthOfACent)
{
    const double low = 440.0;
    // A tenth of a cent above 440 Hz is only about 0.025 Hz.
    const double high = 440.0 * std::exp2(0.1 / 1200.0);
    double a = vtest::EstimateFrequency(Sine(low, 0.5, 4.0), kRate);
    double b = vtest::EstimateFrequency(Sine(high, 0.5, 4.0), kRate);
    EXPECT_NEAR(CentsBetween(b, a), 0.1, 0.005);
}

TEST(PitchAnalysisTest, CoarseFindsTheFundamentalNotAHarmonic)
{
    // The second and third partials both outweigh the fundamental.
    auto signal = Harmonic(196.0, {0.1, 0.4, 0.3, 0.1}, 1.0);
    // Allows 0.2%, about 0.39 Hz, since this stage works without the phase refinement.
    EXPECT_NEAR(vtest::CoarseFrequency(signal, kRate), 196.0, 196.0 * 0.002);
}

TEST(PitchAnalysisTest, FindsNoPitchInSilenceOrNoise)
{
    auto silence = Silence(1.0);
    // Exact equality is right because 0 is a returned marker, not a measured value.
    EXPECT_EQ(vtest::CoarseFrequency(silence, kRate), 0.0);
    EXPECT_THROW(vtest::EstimateFrequency(silence, kRate), std::runtime_error);
    auto noise = Silence(1.0);
    AddNoise(noise, 0.1);
    EXPECT_EQ(vtest::CoarseFrequency(noise, kRate), 0.0);
}

TEST(PitchAnalysisTest, RefineCorrectsAnEstimateSeveralHertzOff)
{
    auto signal = Sine(440.0, 0.5, 2.0);
    // Starting 3 Hz high turns the phase 0.15 of a cycle per 0.05 s hop, well inside the half
    // cycle that can be unwrapped.
    EXPECT_NEAR(CentsBetween(vtest::RefineFrequency(signal, kRate, 443.0), 440.0), 0.0, 0.01);
    EXPECT_THROW(vtest::RefineFrequency(signal, kRate, 0.0), std::invalid_argument);
    // Above 24000 Hz, half the rate.
    EXPECT_THROW(vtest::RefineFrequency(signal, kRate, 30000.0), std::invalid_argument);
}

TEST(PitchAnalysisTest, Levels)
{
    // No fades, which would lower the RMS. A peak of 0.5 is -6.02 dB, and 0.5 over the square root
    // of 2 is -9.03 dB.
    auto sine = Sine(1000.0, 0.5, 1.0, 0.0);
    EXPECT_NEAR(vtest::PeakDbfs(sine), -6.02, 0.01);
    EXPECT_NEAR(vtest::RmsDbfs(sine), -9.03, 0.01);
    auto silence = Silence(0.1);
    EXPECT_EQ(vtest::PeakDbfs(silence), -std::numeric_limits<double>::infinity());
    EXPECT_EQ(vtest::RmsDbfs({}), -std::numeric_limits<double>::infinity());
}

TEST(PitchAnalysisTest, SliceClampsToTheBuffer)
{
    auto signal = Silence(1.0);
    // At 48000 samples a second a quarter second is 12000 samples; a start before the buffer
    // counts from 0, and an end past it stops at the last sample.
    EXPECT_EQ(vtest::Slice(signal, kRate, 0.25, 0.5).size(), 12000u);
    EXPECT_EQ(vtest::Slice(signal, kRate, -1.0, 0.5).size(), 24000u);
    EXPECT_EQ(vtest::Slice(signal, kRate, 0.9, 5.0).size(), 4800u);
    EXPECT_TRUE(vtest::Slice(signal, kRate, 0.7, 0.2).empty());
}

TEST(PitchAnalysisTest, PartialAmplitudes)
{
    // The second partial is absent, so the reading at 440 Hz shows how little its two neighbours
    // leak into it.
    auto signal = Harmonic(220.0, {0.3, 0.0, 0.1}, 2.0, 0.0);
    EXPECT_NEAR(vtest::PartialAmplitude(signal, kRate, 220.0), 0.3, 0.003);
    EXPECT_NEAR(vtest::PartialAmplitude(signal, kRate, 660.0), 0.1, 0.001);
    EXPECT_LT(vtest::PartialAmplitude(signal, kRate, 440.0), 1e-4);
}

TEST(PitchAnalysisTest, LargestJump)
{
    // The inner steps are 0.3, 0.6 and 0.1, so the largest lands on index 2.
    std::vector<float> signal = {0.7f, 0.4f, -0.2f, -0.1f};
    auto inner = vtest::LargestJump(signal);
    EXPECT_NEAR(inner.size, 0.6, 1e-6);
    EXPECT_EQ(inner.index, 2u);
    // Played after silence, the first sample is the largest step.
    auto edges = vtest::LargestJump(signal, true);
    EXPECT_NEAR(edges.size, 0.7, 1e-6);
    EXPECT_EQ(edges.index, 0u);
}

namespace {

// An empty expected list means that the signal must yield no click at all.
struct ClickCase {
    std::string name;
    std::function<std::vector<float>()> make;
    std::vector<std::size_t> expected; // click positions, to within a few samples
};

void PrintTo(const ClickCase& c, std::ostream* os)
{
    *os << c.name;
}

class FindClicksTest : public ::testing::TestWithParam<ClickCase> { };

// Shifts positions within the tone by 4800 samples, which the expected values add back.
std::vector<float> WithSilenceAround(std::vector<float> tone)
{
    return Concat({Silence(0.1), tone, Silence(0.1)});
}

} // namespace

TEST_P(FindClicksTest, FindsExactlyTheBreaks)
{
    const ClickCase& c = GetParam();
    auto clicks = vtest::FindClicks(c.make(), kRate);
    // Must be an ASSERT: the loop below indexes both lists by the same counter.
    ASSERT_EQ(clicks.size(), c.expected.size());
    for (std::size_t i = 0; i < clicks.size(); ++i)
        EXPECT_NEAR(static_cast<double>(clicks[i].index), static_cast<double>(c.expected[i]), 3.0) << "click " << i;
}

INSTANTIATE_TEST_SUITE_P(
    Signals, FindClicksTest,
    ::testing::Values(ClickCase{"FadedSine", [] { return WithSilenceAround(Sine(440.0, 0.5, 1.0, 0.05)); }, {}},
                      ClickCase{"FadedBrightSaw",
                                [] { return WithSilenceAround(Harmonic(196.0, SawAmplitudes(196.0, 0.4), 1.0, 0.1)); },
                                {}},
                      ClickCase{
                          "ShortFadeStillSmooth", [] { return WithSilenceAround(Sine(660.0, 0.5, 0.5, 0.01)); }, {}},
                      // A hard gate is a step at the crest and a kink at a zero crossing: both are heard.
                      ClickCase{"HardGateAtCrest",
                                [] { return WithSilenceAround(Sine(440.0, 0.5, 0.5, 0.0, std::numbers::pi / 2)); },
                                {4800, 4800 + 24000}},
                      ClickCase{"HardCutAtZeroCrossing",
                                [] { return WithSilenceAround(Sine(480.0, 0.5, 0.5, 0.0)); },
                                {4800, 4800 + 24000}},
                      ClickCase{"DroppedSample",
                                [] {
                                    auto s = Sine(440.0, 0.5, 1.0, 0.05);
                                    // The sine is at 183 1/3 cycles here, about 0.43, so zeroing
                                    // the sample makes a real break; it is also clear of both
                                    // fades.
                                    s[20000] = 0.0f;
                                    return WithSilenceAround(s);
                                },
                                {4800 + 20000}},
                      ClickCase{"PhaseSplice",
                                [] {
                                    auto s = Sine(440.0, 0.5, 0.5, 0.05);
                                    auto t = Sine(440.0, 0.5, 0.5, 0.05, 1.5);
                                    // Both halves keep their place in time, so only the phase
                                    // jumps, by 1.5 radians, at sample 12000.
                                    s.resize(12000);
                                    t.erase(t.begin(), t.begin() + 12000);
                                    return Concat({s, t});
                                },
                                {12000}},
                      ClickCase{"BufferStartsMidWave",
                                [] {
                                    auto s = Sine(440.0, 0.5, 0.5, 0.05);
                                    // Removes the whole fade-in and 55 full cycles. The buffer
                                    // then starts at a zero crossing with full slope, so the click
                                    // is a kink and not a step.
                                    s.erase(s.begin(), s.begin() + 6000);
                                    return s;
                                },
                                {0}}),
    [](const auto& info) { return info.param.name; });

TEST(PitchAnalysisTest, EdgesCountOnlyWhenPlayedFromSilence)
{
    auto s = Sine(440.0, 0.5, 0.5, 0.05);
    s.erase(s.begin(), s.begin() + 6000);
    vtest::ClickOptions options;
    options.edgesFromSilence = false;
    // The sine's own second difference peaks near 0.5 * (2 pi * 440 / 48000)^2 = 0.0017, below the
    // default floor of 0.002.
    EXPECT_TRUE(vtest::FindClicks(s, kRate, options).empty());
}
