/*
 * Builds synthetic captures with known note times and pitches, then checks what FindSegments and
 * MeasureTones report for them. The fixture rebuilds its two-tone capture for each of its tests;
 * the others assemble their own from silence, tones and noise. Expected times are sums of the
 * piece lengths given to Concat, so changing one length shifts the edges after it.
 */
#include "TestSignals.h"
#include "ToneSegments.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace testsignals;

namespace {

// A capture as the end-to-end tests make one: tones with fades between stretches of
// near-silence (a faint noise floor, as a real capture has).
class CaptureTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        capture_ = Concat({Silence(0.4), Harmonic(440.0, SawAmplitudes(440.0, 0.3), 1.2, 0.1), Silence(0.3),
                           Harmonic(293.6648, SawAmplitudes(293.6648, 0.3), 1.5, 0.1), Silence(0.5)});
        // 1e-4 of full scale is -80 dB, below the default floorDbfs of -60, so the gaps still
        // count as silence.
        AddNoise(capture_, 1e-4);
    }
    std::vector<float> capture_;
};

} // namespace

TEST_F(CaptureTest, FindsEachToneWithItsTimesPitchAndLevel)
{
    auto tones = vtest::MeasureTones(capture_, kRate);
    ASSERT_EQ(tones.size(), 2u);
    // The edges sit where the fades cross -30 dB below the loudest level: a few ms in.
    EXPECT_NEAR(tones[0].segment.startSeconds, 0.4, 0.02);
    EXPECT_NEAR(tones[0].segment.endSeconds, 1.6, 0.02);
    EXPECT_NEAR(tones[1].segment.startSeconds, 1.9, 0.02);
    EXPECT_NEAR(tones[1].segment.endSeconds, 3.4, 0.02);
    EXPECT_NEAR(vtest::CentsBetween(tones[0].frequency, 440.0), 0.0, 0.05);
    EXPECT_NEAR(vtest::CentsBetween(tones[1].frequency, 293.6648), 0.0, 0.05);
    for (const auto& tone : tones) {
        // Slicing by the reported seconds must give the same peak, which ties the segment's times
        // to the samples that were measured.
        EXPECT_NEAR(tone.peakDbfs,
                    vtest::PeakDbfs(vtest::Slice(capture_, kRate, tone.segment.startSeconds, tone.segment.endSeconds)),
                    1e-9);
        EXPECT_LT(tone.peakDbfs, 0.0);
        EXPECT_GT(tone.rmsDbfs, -20.0);
    }
}

TEST_F(CaptureTest, QuieterThresholdWidensSegments)
{
    vtest::SegmentOptions wide;
    // 20 dB below the default, so more of each 0.1 s fade counts as sound and both edges move
    // outwards.
    wide.relativeDb = -50.0;
    auto narrow = vtest::FindSegments(capture_, kRate);
    auto widened = vtest::FindSegments(capture_, kRate, wide);
    ASSERT_EQ(narrow.size(), 2u);
    ASSERT_EQ(widened.size(), 2u);
    EXPECT_LT(widened[0].begin, narrow[0].begin);
    EXPECT_GT(widened[0].end, narrow[0].end);
}

TEST(ToneSegmentsTest, SplitsWhereOneNoteFollowsAnotherWithoutAGap)
{
    auto g = Harmonic(195.5556, SawAmplitudes(195.5556, 0.3), 1.0, 0.05);
    auto e = Harmonic(660.0, SawAmplitudes(660.0, 0.3), 1.0, 0.05);
    // Cut the first tone's release and the second's attack: a hard switch at 1.15 s.
    g.resize(g.size() - 2400);
    e.erase(e.begin(), e.begin() + 2400);
    auto capture = Concat({Silence(0.2), g, e, Silence(0.2)});
    auto tones = vtest::MeasureTones(capture, kRate);
    ASSERT_EQ(tones.size(), 2u);
    EXPECT_NEAR(tones[0].segment.endSeconds, 1.15, 0.03);
    // end is one past the last sample, so equality means the split neither loses nor shares a
    // sample.
    EXPECT_EQ(tones[0].segment.end, tones[1].segment.begin);
    EXPECT_NEAR(vtest::CentsBetween(tones[0].frequency, 195.5556), 0.0, 0.1);
    EXPECT_NEAR(vtest::CentsBetween(tones[1].frequency, 660.0), 0.0, 0.1);

    vtest::SegmentOptions noSplit;
    // Without silence at the switch only the pitch step separates the notes, so one segment
    // remains.
    noSplit.splitOnPitchChange = false;
    EXPECT_EQ(vtest::FindSegments(capture, kRate, noSplit).size(), 1u);
}

TEST(ToneSegmentsTest, BridgesShortDropoutsAndDropsBlips)
{
    // Even counting the 10 ms fades on both sides, the dropout lasts at most 40 ms. The bridged
    // tone ends at 0.2 + 0.5 + 0.02 + 0.5 = 1.22 s.
    auto capture = Concat({Silence(0.2), Sine(440.0, 0.5, 0.5, 0.01),
                           Silence(0.02), // shorter than the 50 ms bridge
                           Sine(440.0, 0.5, 0.5, 0.01), Silence(0.3),
                           Sine(440.0, 0.5, 0.01, 0.002), // shorter than the 30 ms minimum
                           Silence(0.2)});
    auto segments = vtest::FindSegments(capture, kRate);
    ASSERT_EQ(segments.size(), 1u);
    EXPECT_NEAR(segments[0].startSeconds, 0.2, 0.01);
    EXPECT_NEAR(segments[0].endSeconds, 1.22, 0.01);
}

TEST(ToneSegmentsTest, SilenceHasNoSegmentsAndNoiseHasNoPitch)
{
    EXPECT_TRUE(vtest::FindSegments(Silence(1.0), kRate).empty());
    EXPECT_TRUE(vtest::FindSegments({}, kRate).empty());

    auto burst = Silence(0.5);
    AddNoise(burst, 0.1);
    auto capture = Concat({Silence(0.3), burst, Silence(0.3)});
    auto tones = vtest::MeasureTones(capture, kRate);
    ASSERT_EQ(tones.size(), 1u);
    // NaN compares unequal even to itself, so this needs isnan.
    EXPECT_TRUE(std::isnan(tones[0].frequency));
}
