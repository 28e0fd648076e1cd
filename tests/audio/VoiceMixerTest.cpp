#include "AudioFixture.h"
#include "PitchAnalysis.h"
#include "audio/VoiceMixer.h"

using audio_test::kSineStep;
using audio_test::Samples;
using audio_test::Sine;

namespace {

constexpr std::size_t kFade = VoiceMixer::kFadeFrames;

std::vector<float> Render(VoiceMixer& mixer, std::size_t frames, std::vector<float>& into)
{
    std::vector<float> block(frames);
    mixer.Render(block.data(), frames);
    into.insert(into.end(), block.begin(), block.end());
    return block;
}

// A cut must be 40 dB down within the fade, silent after it, and smooth enough not to click even
// on the lowest string: the waveform never bends much more sharply than the steady tone's own.
// A straight-line fade of the same length bends a G about six times as sharply at its corner.
TEST(VoiceMixer, StopFadesOutQuicklyWithoutACorner)
{
    for (const double hz : {195.556, 293.333, 440.0, 660.0}) {
        SCOPED_TRACE(hz);
        const double amplitude = 0.9;
        const auto tone = Samples(Sine(hz, 48000, 1.0, amplitude));
        const double step = 2.0 * std::numbers::pi * hz / 48000.0;
        for (const std::size_t at : {1000u, 1037u, 1061u, 1089u}) {
            VoiceMixer mixer;
            std::vector<float> heard;
            mixer.Start(tone.data(), 0, tone.size(), 1);
            Render(mixer, at, heard);
            mixer.Stop();
            EXPECT_FALSE(mixer.Playing());
            EXPECT_EQ(mixer.Position(), at);
            Render(mixer, 512, heard);

            std::size_t down = heard.size();
            while (down > at && std::abs(heard[down - 1]) < 0.01 * amplitude)
                --down;
            EXPECT_LE(down - at, kFade) << "40 dB down only " << down - at << " frames after the cut";
            for (std::size_t i = at + kFade; i < heard.size(); ++i)
                ASSERT_EQ(heard[i], 0.0f) << "frame " << i;
            double bend = 0.0;
            for (std::size_t i = at - 10; i + 1 < heard.size(); ++i)
                bend = std::max(bend, std::abs(double(heard[i + 1]) - 2.0 * heard[i] + heard[i - 1]));
            const double steady = amplitude * step * step;
            EXPECT_LE(bend, 1.5 * steady) << "cut at frame " << at;
            EXPECT_LE(vtest::LargestJump(heard).size, amplitude * step * 1.01);
            EXPECT_FALSE(mixer.Audible());
        }
    }
}

TEST(VoiceMixer, NewVoiceStartsAtItsFirstSampleOverTheOldOnesFade)
{
    const auto first = Samples(Sine(440.0, 48000, 1.0, 0.9));
    const auto second = Samples(Sine(660.0, 48000, 1.0, 0.5));
    VoiceMixer mixer;
    std::vector<float> heard;
    mixer.Start(first.data(), 0, first.size(), 1);
    Render(mixer, 777, heard);
    mixer.Start(second.data(), 0, second.size(), 2);
    const auto after = Render(mixer, 2 * kFade, heard);

    EXPECT_EQ(mixer.Voice(), 2u);
    for (std::size_t i = 0; i < kFade; ++i)
        ASSERT_NE(after[i], second[i] * kSampleScale) << "the old voice must fade under the new one, frame " << i;
    for (std::size_t i = kFade; i < after.size(); ++i)
        ASSERT_EQ(after[i], second[i] * kSampleScale) << "frame " << i;
    // Each voice moves by at most its own largest step; together, by no more than both.
    EXPECT_LE(vtest::LargestJump(heard).size, (kSineStep + 0.5 * 2.0 * std::numbers::pi * 660.0 / 48000.0) * 1.01);
}

TEST(VoiceMixer, CuttingAgainDuringAFadeKeepsFading)
{
    const auto tone = Samples(Sine(440.0, 48000, 1.0, 0.9));
    VoiceMixer mixer;
    std::vector<float> heard;
    mixer.Start(tone.data(), 0, tone.size(), 1);
    Render(mixer, 1000, heard);
    mixer.Stop();
    Render(mixer, 60, heard);
    mixer.Start(tone.data(), 0, tone.size(), 2);
    Render(mixer, 30, heard);
    mixer.Stop();
    Render(mixer, 2 * kFade, heard);

    EXPECT_LE(vtest::LargestJump(heard).size, 2 * kSineStep);
    EXPECT_FALSE(mixer.Audible());
    EXPECT_EQ(heard.back(), 0.0f);
}

TEST(VoiceMixer, RunsOutAtTheEndAndRendersSilenceAfter)
{
    const SoundBuffer tone(300, 8192); // 0.25 of full scale
    VoiceMixer mixer;
    std::vector<float> heard;
    mixer.Start(tone.data(), 100, 250, 7);
    const auto block = Render(mixer, 256, heard);
    EXPECT_FALSE(mixer.Playing());
    EXPECT_EQ(mixer.Position(), 250u);
    EXPECT_EQ(mixer.Voice(), 7u);
    for (std::size_t i = 0; i < block.size(); ++i)
        ASSERT_EQ(block[i], i < 150 ? 0.25f : 0.0f) << "frame " << i;
    EXPECT_NE(mixer.FirstCopyNanos(), 0);
}

// A looping voice goes from the end of its span back to its loop, in the middle of a block or at
// its edge, until it is stopped; its fade then runs on across the seam.
TEST(VoiceMixer, ALoopingVoicePlaysOnUntilStopped)
{
    SoundBuffer ramp(100);
    for (std::size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = static_cast<Sample>(i);
    VoiceMixer mixer;
    std::vector<float> heard;
    mixer.Start(ramp.data(), 10, 100, 1, {.loopFrom = 60});
    for (const std::size_t block : {37, 40, 40, 256, 1})
        Render(mixer, block, heard);
    EXPECT_TRUE(mixer.Playing());
    for (std::size_t i = 0; i < heard.size(); ++i) {
        const std::size_t expected = i < 90 ? 10 + i : 60 + (i - 90) % 40;
        ASSERT_EQ(heard[i], static_cast<float>(expected) * kSampleScale) << "frame " << i;
    }
    EXPECT_EQ(mixer.Position(), 60 + (heard.size() - 90) % 40);
    // Stopped 3 frames before the seam: the fade reads on from the loop's start.
    while (mixer.Position() != 97)
        Render(mixer, 1, heard);
    mixer.Stop();
    const auto fade = Render(mixer, 8, heard);
    EXPECT_FALSE(mixer.Playing());
    EXPECT_GT(fade[3], 0.9f * 60 * kSampleScale);
    EXPECT_LT(fade[3], 60 * kSampleScale);
}

// A voice whose writer has not got far waits, silent, where it is, and goes on from there;
// an output that asks first renders only what is written.
TEST(VoiceMixer, AVoiceStillBeingWrittenWaitsForItsFrames)
{
    const SoundBuffer tone(1000, 8192);
    std::atomic<std::size_t> ready{100};
    VoiceMixer mixer;
    std::vector<float> heard;
    EXPECT_EQ(mixer.Renderable(256), 256u) << "no voice: silence, at once";
    mixer.Start(tone.data(), 0, tone.size(), 1, {.ready = &ready});
    EXPECT_EQ(mixer.Renderable(256), 100u);
    EXPECT_EQ(mixer.Renderable(40), 40u);
    const auto first = Render(mixer, 256, heard);
    EXPECT_EQ(mixer.Renderable(256), 0u) << "waiting at the writer";
    EXPECT_TRUE(mixer.Playing());
    EXPECT_EQ(mixer.Position(), 100u);
    EXPECT_EQ(first[99], 0.25f);
    EXPECT_EQ(first[100], 0.0f);
    ready = 900;
    EXPECT_EQ(mixer.Renderable(1000), 800u);
    ready = tone.size();
    EXPECT_EQ(mixer.Renderable(1000), 1000u) << "all written: the rest, then silence";
    const auto rest = Render(mixer, 1000, heard);
    EXPECT_EQ(rest[0], 0.25f);
    EXPECT_EQ(rest[899], 0.25f);
    EXPECT_EQ(rest[900], 0.0f);
    EXPECT_FALSE(mixer.Playing());

    // A held voice goes round its loop only once all of it is written.
    ready = 50;
    mixer.Start(tone.data(), 0, tone.size(), 2, {.loopFrom = 10, .ready = &ready});
    EXPECT_EQ(mixer.Renderable(5000), 50u);
    ready = tone.size();
    EXPECT_EQ(mixer.Renderable(5000), 5000u);
}

} // namespace
