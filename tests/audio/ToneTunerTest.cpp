#include "AudioFixture.h"
#include "PitchAnalysis.h"
#include "TestPaths.h"
#include "audio/ToneTuner.h"
#include "audio/VoiceMixer.h"
#include "audio/WaveDecoder.h"

#include <thread>

using audio_test::AudioFixture;
using audio_test::Succeeded;
using audio_test::ToFloat;

namespace {

constexpr double kRate = kOutputRate;

// The A tone the build writes, with its sampler chunk.
struct Source {
    std::shared_ptr<const SoundBuffer> sound;
    SamplerChunk sampler;
};

Source ShippedTone(const char* name)
{
    Source source;
    const std::string path = std::string(VT_BINARY_DIR) + "/bin/" + name;
    EXPECT_TRUE(Succeeded(WaveDecoder::Load(String(path), source.sound, source.sampler)));
    return source;
}

std::shared_ptr<const TunedSound> TuneAndWait(const Source& source, double ratio, bool hold)
{
    std::shared_ptr<const TunedSound> tuned;
    EXPECT_TRUE(Succeeded(ToneTuner::Tune(source.sound, source.sampler, ratio, hold, tuned)));
    while (tuned && tuned->ready.load() < tuned->samples.size())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return tuned;
}

using ToneTunerTest = AudioFixture;

// k loops of L frames in M frames, at most 0.01 cent from the ratio asked for.
TEST_F(ToneTunerTest, HeldSpansHoldWholeLoopsNearTheRatio)
{
    struct Case {
        std::size_t loop;
        double ratio;
    };
    for (const Case c :
         {Case{1200, 1.0}, Case{1200, 442.0 / 440.0}, Case{2700, 392.0 / 440.0}, Case{800, 494.0 / 440.0},
          Case{1800, std::exp2(-7.0 / 12.0) * 1.5}, Case{1, 1.2345}, Case{47999, 0.77}}) {
        std::size_t k = 0;
        std::size_t m = 0;
        ASSERT_TRUE(ToneTuner::FindHeldSpan(c.loop, c.ratio, k, m)) << c.loop << " " << c.ratio;
        const double used = static_cast<double>(k * c.loop) / static_cast<double>(m);
        EXPECT_LE(std::abs(used / c.ratio - 1.0), ToneTuner::kHeldTolerance) << c.loop << " " << c.ratio;
        // A few seconds of sound at most.
        EXPECT_LE(m, 4 * kOutputRate) << c.loop << " " << c.ratio;
    }
    std::size_t k = 0;
    std::size_t m = 0;
    EXPECT_FALSE(ToneTuner::FindHeldSpan(0, 1.1, k, m));
    EXPECT_FALSE(ToneTuner::FindHeldSpan(100, 0.0, k, m));
}

// Nothing but the tone's own partials comes within 70 dB of its fundamental, whether tuned down
// or up, played once or held.
TEST_F(ToneTunerTest, TheResampledSpectrumHoldsOnlyPartials)
{
    const Source a = ShippedTone("a1.wav");
    ASSERT_GT(a.sampler.pitch, 0.0);
    for (const double target : {392.0, 415.0, 442.0, 494.0}) {
        for (const bool hold : {false, true}) {
            const auto tuned = TuneAndWait(a, target / a.sampler.pitch, hold);
            ASSERT_TRUE(tuned);
            const std::vector<float> sound = ToFloat(tuned->samples);
            const double start = hold ? static_cast<double>(tuned->loopFrom) / kRate : 2.0;
            const auto steady = vtest::Slice(sound, kRate, start, start + 1.0);
            const double level = vtest::NonPartialDb(steady, kRate, a.sampler.pitch * tuned->ratio);
            EXPECT_LT(level, -70.0) << target << (hold ? " held" : "");
        }
    }
}

// The span a held voice loops over is the resampled stream's own continuation: the frames after
// its end, had the stream gone on, are the frames at its start, so the seam is neither a step nor
// a jump of phase, at any ratio. Besides the shipped tones, a file that loops from its very first
// frame, where the resampler starts from silence.
TEST_F(ToneTunerTest, TheLoopSeamIsTheStreamsContinuation)
{
    SamplerChunk fromTheStart;
    fromTheStart.pitch = 440.0;
    fromTheStart.hasLoop = true;
    fromTheStart.loopEnd = 1199;
    const Source sine{std::make_shared<SoundBuffer>(audio_test::Samples(audio_test::Sine(440.0, 48000, 1.0, 0.9))),
                      fromTheStart};
    for (const char* name : {"g.wav", "a1.wav", "e2.wav", "sine"}) {
        const Source source = std::string(name) == "sine" ? sine : ShippedTone(name);
        ASSERT_TRUE(source.sampler.hasLoop) << name;
        for (const double ratio :
             {0.6, 392.0 / 440.0, 415.0 / 440.0, 442.0 / 440.0, 494.0 / 440.0 * std::exp2(1.0 / 1200), 1.9}) {
            const auto held = TuneAndWait(source, ratio, true);
            ASSERT_TRUE(held);
            ASSERT_NE(held->loopFrom, VoiceOptions::kNoLoop);
            const std::size_t span = held->samples.size() - held->loopFrom;
            // The same stream, written out for three spans and resampled in one go at the ratio the
            // held sound settled on.
            auto stream = std::make_shared<SoundBuffer>();
            const std::size_t loopStart = source.sampler.loopStart;
            const std::size_t loopFrames = source.sampler.loopEnd - loopStart + 1;
            const auto streamFrames = static_cast<std::size_t>((held->loopFrom + 3 * span) * held->ratio) + 8192;
            for (std::size_t i = 0; i < streamFrames; ++i)
                stream->push_back((*source.sound)[i < loopStart ? i : loopStart + (i - loopStart) % loopFrames]);
            const auto longer = TuneAndWait({stream, {}}, held->ratio, false);
            ASSERT_TRUE(longer);
            int worst = 0;
            for (std::size_t i = 0; i < span; ++i) {
                worst = std::max(
                    worst, std::abs(held->samples[held->loopFrom + i] - longer->samples[held->loopFrom + span + i]));
                worst = std::max(
                    worst,
                    std::abs(held->samples[held->loopFrom + i] - longer->samples[held->loopFrom + 2 * span + i]));
            }
            EXPECT_LE(worst, 1) << name << " " << ratio;

            // And played: three seams with no click, at the pitch asked for.
            VoiceMixer mixer;
            mixer.Start(held->samples.data(), 0, held->samples.size(), 1, held->Options());
            std::vector<float> out(held->loopFrom + 3 * span + 4800);
            mixer.Render(out.data(), out.size());
            const auto steady = vtest::Samples(out).subspan(held->loopFrom - 2400);
            EXPECT_TRUE(vtest::FindClicks(steady, kRate, {.edgesFromSilence = false}).empty()) << name << " " << ratio;
            const double hz = vtest::EstimateFrequency(steady, kRate);
            EXPECT_NEAR(vtest::CentsBetween(hz, source.sampler.pitch * ratio), 0.0, 0.1) << name << " " << ratio;
        }
    }
}

// A tuned sound is made once per source, ratio and hold; its first part is ready at once.
TEST_F(ToneTunerTest, TunedSoundsAreCachedAndReadyToStart)
{
    const Source a = ShippedTone("a1.wav");
    std::shared_ptr<const TunedSound> first;
    ASSERT_TRUE(Succeeded(ToneTuner::Tune(a.sound, a.sampler, 442.0 / 440.0, false, first)));
    EXPECT_GE(first->ready.load(), ToneTuner::kFirstFrames);
    std::shared_ptr<const TunedSound> again;
    ASSERT_TRUE(Succeeded(ToneTuner::Tune(a.sound, a.sampler, 442.0 / 440.0, false, again)));
    EXPECT_EQ(first, again);
    std::shared_ptr<const TunedSound> held;
    ASSERT_TRUE(Succeeded(ToneTuner::Tune(a.sound, a.sampler, 442.0 / 440.0, true, held)));
    EXPECT_NE(first, held);
    EXPECT_NEAR(static_cast<double>(first->samples.size()), a.sound->size() * 440.0 / 442.0, 2.0);
}

} // namespace
