/*
 * Checks the way from a tuning to a WAV file: the string frequencies, the pitch, level, fades and
 * partials of the rendered tones, and the bytes of the encoded file. Pitch and partials are
 * measured on tones that Played has encoded and parsed back and Steady has trimmed to their
 * middle. The default tones are rendered once for their whole suite and only read by its tests;
 * the other tests build their own synth.
 */
#include "PitchAnalysis.h"
#include "StringTuning.h"
#include "ToneSynth.h"
#include "WavFile.h"
#include "WavWriter.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <string>

namespace {

// Measurements use this rate whatever the settings say, so a tone measured with it must be
// rendered at 48 kHz.
constexpr double kRate = 48000.0;

// The tone as the tuner plays it: the file's bytes read back as floats.
std::vector<float> Played(const ToneSynth& synth, double hz)
{
    // Going through the 16-bit samples puts their rounding into what is measured.
    std::vector<std::int16_t> pcm = synth.Render(hz);
    return vtest::WavFile::Parse(WavWriter::Encode(pcm, 1, synth.Settings().sampleRate)).samples;
}

// Between the end of the attack and the start of the release, with margin.
vtest::Samples Steady(const std::vector<float>& tone)
{
    // Takes half a second off each end, so a 2 s tone leaves 1 s to measure and a tone of 1 s or
    // less leaves nothing.
    return vtest::Slice(tone, kRate, 0.5, static_cast<double>(tone.size()) / kRate - 0.5);
}

struct TuningCase {
    std::string name;
    double a4;
    Temperament temperament;
    std::array<double, 4> expectedHz; // G3 D4 A4 E5, worked out by hand
};

void PrintTo(const TuningCase& c, std::ostream* os)
{
    *os << c.name;
}

// For A at 440 Hz, just tuning gives 440 × 4/9 = 195.56 for G, 440 × 2/3 = 293.33 for D and 440 ×
// 3/2 = 660 for E. Equal temperament puts G 14 semitones below A, at 440 × 2^(-14/12) = 196.00.
const TuningCase kTunings[] = {
    {"Just440", 440.0, Temperament::Just, {195.555555556, 293.333333333, 440.0, 660.0}},
    {"Just442", 442.0, Temperament::Just, {196.444444444, 294.666666667, 442.0, 663.0}},
    {"Just415", 415.0, Temperament::Just, {184.444444444, 276.666666667, 415.0, 622.5}},
    {"Equal440", 440.0, Temperament::Equal, {195.997717991, 293.664767917, 440.0, 659.255113826}},
    {"Equal443", 443.0, Temperament::Equal, {197.334066068, 295.667027699, 443.0, 663.750035056}},
};

class TuningTest : public ::testing::TestWithParam<TuningCase> { };

} // namespace

TEST_P(TuningTest, StringFrequencies)
{
    const TuningCase& c = GetParam();
    StringTuning tuning(c.a4, c.temperament);
    const std::array<const char*, 4> files = {"g.wav", "d1.wav", "a1.wav", "e2.wav"};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(tuning.Strings()[i].fileName, files[i]);
        // The table is rounded to nine decimals, so the tolerance is well above its rounding.
        EXPECT_NEAR(tuning.Strings()[i].frequency, c.expectedHz[i], 1e-6);
    }
}

// The whole path from tuning to 16-bit samples, measured: each tone within a tenth of a
// cent of its string.
TEST_P(TuningTest, RenderedPitchWithinATenthOfACent)
{
    const TuningCase& c = GetParam();
    StringTuning tuning(c.a4, c.temperament);
    ToneSynth synth({});
    for (std::size_t i = 0; i < 4; ++i) {
        std::vector<float> tone = Played(synth, tuning.Strings()[i].frequency);
        double measured = vtest::EstimateFrequency(Steady(tone), kRate);
        // Compared with the table and not with the tuning's own value, so a wrong ratio in
        // StringTuning fails here too. At 440 Hz a tenth of a cent is about 0.025 Hz.
        EXPECT_NEAR(vtest::CentsBetween(measured, c.expectedHz[i]), 0.0, 0.1)
            << tuning.Strings()[i].name << " measured " << measured << " Hz";
    }
}

INSTANTIATE_TEST_SUITE_P(Tunings, TuningTest, ::testing::ValuesIn(kTunings),
                         [](const auto& info) { return info.param.name; });

TEST(StringTuningTest, AcceptsOnlyTheUsableRangeOfA)
{
    // Both ends of the range belong to it.
    EXPECT_NO_THROW(StringTuning(392.0, Temperament::Just));
    EXPECT_NO_THROW(StringTuning(466.0, Temperament::Equal));
    EXPECT_THROW(StringTuning(391.9, Temperament::Just), std::invalid_argument);
    EXPECT_THROW(StringTuning(466.1, Temperament::Just), std::invalid_argument);
    EXPECT_THROW(StringTuning(std::numeric_limits<double>::quiet_NaN(), Temperament::Just), std::invalid_argument);
}

namespace {

// The parameter is an index into hz_ and tones_, which are filled once before the first test of
// the suite. The tests share them, so none may change them.
class DefaultTonesTest : public ::testing::TestWithParam<std::size_t> {
protected:
    static void SetUpTestSuite()
    {
        StringTuning tuning(440.0, Temperament::Just);
        ToneSynth synth({});
        for (std::size_t i = 0; i < 4; ++i) {
            hz_[i] = tuning.Strings()[i].frequency;
            tones_[i] = Played(synth, hz_[i]);
        }
    }
    static inline std::array<double, 4> hz_{};
    static inline std::array<std::vector<float>, 4> tones_{};
};

std::string StringName(const ::testing::TestParamInfo<std::size_t>& info)
{
    // In string order, since the parameter is the string's index.
    const char* names[] = {"G", "D", "A", "E"};
    return names[info.param];
}

} // namespace

TEST_P(DefaultTonesTest, LengthAndLevel)
{
    const auto& tone = tones_[GetParam()];
    EXPECT_EQ(tone.size(), 480000u); // 10 s at 48 kHz
    double peak = vtest::PeakDbfs(tone);
    EXPECT_LE(peak, -3.0);
    // The peak is set by scaling to the loudest sample, so it lands close to the -4 dBFS asked
    // for, about 0.63 of full scale.
    EXPECT_NEAR(peak, -4.0, 0.1);
    // Steady and loud enough to tune by.
    EXPECT_GT(vtest::RmsDbfs(Steady(tone)), -14.0);
}

TEST_P(DefaultTonesTest, FadesInAndOutWithoutClick)
{
    const auto& tone = tones_[GetParam()];
    // The raised-cosine fades are 0.5 - 0.5 × cos(0) = 0 at the very first and very last sample,
    // so both are exactly zero.
    EXPECT_EQ(tone.front(), 0.0f);
    EXPECT_EQ(tone.back(), 0.0f);
    EXPECT_TRUE(vtest::FindClicks(tone, kRate).empty());

    const double steady = vtest::RmsDbfs(Steady(tone));
    const double end = static_cast<double>(tone.size()) / kRate;
    // Levels are relative to the steady part, so the limits below hold whatever the loudness of
    // the string's tone.
    auto level = [&](double from, double to) { return vtest::RmsDbfs(vtest::Slice(tone, kRate, from, to)) - steady; };
    // The attack is soft (well under way only after some tens of ms) and over by 150 ms.
    EXPECT_LT(level(0.0, 0.02), -15.0);
    EXPECT_LT(level(0.04, 0.06), -3.0);
    EXPECT_NEAR(level(0.15, 0.20), 0.0, 0.5);
    // The release takes between 200 and 300 ms.
    EXPECT_NEAR(level(end - 0.35, end - 0.30), 0.0, 0.5);
    // Times are counted back from the end, so these checks do not depend on the length of the
    // tone.
    EXPECT_LT(level(end - 0.15, end - 0.10), -3.0);
    EXPECT_LT(level(end - 0.02, end), -15.0);
}

TEST_P(DefaultTonesTest, AtLeastSixExactHarmonicPartials)
{
    const auto& tone = tones_[GetParam()];
    const double f0 = hz_[GetParam()];
    vtest::Samples steady = Steady(tone);
    std::array<double, 6> amplitudes{};
    for (int n = 1; n <= 6; ++n)
        amplitudes[n - 1] = vtest::PartialAmplitude(steady, kRate, n * f0);
    // The body gain shapes the partials, so the reference is whichever is strongest and not simply
    // the first.
    const double strongest = *std::max_element(amplitudes.begin(), amplitudes.end());
    for (int n = 1; n <= 6; ++n) {
        // In a plain sawtooth the sixth partial has 1/6 of the first one's amplitude, or -15.6 dB.
        // The limit of -25 dB leaves room for the body gain to lower it.
        EXPECT_GT(vtest::ToDb(amplitudes[n - 1] / strongest), -25.0) << "partial " << n;
        // Exact integer multiples, so the beats against the string stay steady.
        double measured = vtest::RefineFrequency(steady, kRate, n * f0);
        EXPECT_NEAR(vtest::CentsBetween(measured, n * f0), 0.0, 0.01) << "partial " << n;
    }
    // Nothing between the partials.
    EXPECT_LT(vtest::PartialAmplitude(steady, kRate, 1.5 * f0), strongest * 1e-3);
}

INSTANTIATE_TEST_SUITE_P(OpenStrings, DefaultTonesTest, ::testing::Values(0u, 1u, 2u, 3u), StringName);

TEST(ToneSynthTest, TimbresDifferAsNamed)
{
    ToneSettings sine;
    sine.timbre = Timbre::Sine;
    // Two seconds make for a quick render and still leave one second of steady tone.
    sine.seconds = 2.0;
    std::vector<float> tone = Played(ToneSynth(sine), 440.0);
    vtest::Samples steady = Steady(tone);
    // A pure sine has no second partial; 1e-3 asks for it to be at least 60 dB down.
    EXPECT_LT(vtest::PartialAmplitude(steady, kRate, 880.0), vtest::PartialAmplitude(steady, kRate, 440.0) * 1e-3);
    EXPECT_NEAR(vtest::PeakDbfs(tone), -4.0, 0.1);

    // Copied from the sine settings to keep the two-second length.
    ToneSettings saw = sine;
    saw.timbre = Timbre::Saw;
    std::vector<float> bright = Played(ToneSynth(saw), 440.0);
    steady = Steady(bright);
    // 1320 Hz is the third partial of 440 Hz, and a sawtooth's partial n has amplitude 1/n.
    EXPECT_NEAR(vtest::PartialAmplitude(steady, kRate, 1320.0) / vtest::PartialAmplitude(steady, kRate, 440.0),
                1.0 / 3.0, 0.01);
    // Partials stop below 12 kHz.
    EXPECT_GT(vtest::PartialAmplitude(steady, kRate, 27 * 440.0), 1e-4);
    // Partial 28 would lie at 12320 Hz, past the limit, while partial 27 at 11880 Hz still fits.
    EXPECT_LT(vtest::PartialAmplitude(steady, kRate, 28 * 440.0), 1e-4);
}

TEST(ToneSynthTest, RendersTheSameSamplesEveryTime)
{
    ToneSynth synth({});
    EXPECT_EQ(synth.Render(293.333333333), synth.Render(293.333333333));
}

TEST(ToneSynthTest, RejectsWhatCannotBeATone)
{
    ToneSynth synth({});
    // 24000 Hz is exactly half the sample rate, which the accepted range leaves out.
    EXPECT_THROW(synth.Render(24000.0), std::invalid_argument);
    EXPECT_THROW(synth.Render(0.0), std::invalid_argument);
    EXPECT_THROW(synth.Render(std::numeric_limits<double>::quiet_NaN()), std::invalid_argument);
    ToneSettings tooShort;
    tooShort.seconds = 0.3; // less than attack plus release
    // The braces matter: with round brackets the statement would declare a new variable called
    // tooShort instead of building a synth from the settings.
    EXPECT_THROW(ToneSynth{tooShort}, std::invalid_argument);
    ToneSettings tooLoud;
    tooLoud.peakDbfs = 1.0;
    EXPECT_THROW(ToneSynth{tooLoud}, std::invalid_argument);
}

TEST(ToneSynthTest, WavIsCanonicalSixteenBitMono)
{
    // Zero, the smallest step either way and both ends of the 16-bit range.
    std::vector<std::int16_t> pcm = {0, 1, -1, 32767, -32768};
    std::vector<std::uint8_t> bytes = WavWriter::Encode(pcm, 1, 48000);
    // A 44-byte header, then five samples of two bytes each.
    ASSERT_EQ(bytes.size(), 44u + 10u);
    vtest::WavFile wav = vtest::WavFile::Parse(bytes);
    EXPECT_EQ(wav.rate, 48000);
    EXPECT_EQ(wav.channels, 1);
    EXPECT_EQ(wav.format, vtest::WavFormat::S16);
    // The tones' exact 16-bit path and the fixtures' float path must agree byte for byte.
    std::vector<std::uint8_t> reference = vtest::EncodeWav(wav.samples, 1, 48000, vtest::WavFormat::S16);
    EXPECT_EQ(bytes, reference);
}
