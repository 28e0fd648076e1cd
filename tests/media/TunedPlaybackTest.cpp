#include "AudioFixture.h"
#include "PitchAnalysis.h"
#include "TestPaths.h"
#include "audio/ToneTuner.h"
#include "audio/WaveDecoder.h"
#include "media/TMediaPlayer.h"

#include <cmath>
#include <thread>

using audio_test::AudioFixture;

namespace {

constexpr double kRate = kOutputRate;

enum class Temper { Pure, Equal };

struct ShippedString {
    const char* file;
    // The string's frequency over A's.
    double pure;
    double equal;
};

const ShippedString kStrings[] = {
    {"g.wav", 4.0 / 9.0, std::exp2(-14.0 / 12.0)},
    {"d1.wav", 2.0 / 3.0, std::exp2(-7.0 / 12.0)},
    {"a1.wav", 1.0, 1.0},
    {"e2.wav", 1.5, std::exp2(7.0 / 12.0)},
};

std::string Shipped(const char* file)
{
    return std::string(VT_BINARY_DIR) + "/bin/" + file;
}

class TunedPlayback : public AudioFixture {
protected:
    // Opens and plays `file` at `hz` as the form does, and waits until its sound is all there.
    void Press(const std::string& file, double hz, double nominal, bool hold = false)
    {
        player.Close();
        player.FileName = String(file);
        player.Frequency = hz;
        player.NominalFrequency = nominal;
        player.Hold = hold;
        player.Open();
        player.Play();
        ASSERT_FALSE(output.starts.empty());
        if (const std::atomic<std::size_t>* ready = output.starts.back().options.ready) {
            while (ready->load() < output.starts.back().to)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    TMediaPlayer player{nullptr};
};

// Every string at every A from 392 to 494 Hz, in both temperaments, sounds within 0.1 cent.
TEST_F(TunedPlayback, EveryStringAtEveryAIsInTune)
{
    for (const double a4 : {392.0, 415.0, 440.0, 442.0, 466.0, 494.0}) {
        for (const Temper temper : {Temper::Pure, Temper::Equal}) {
            for (const ShippedString& string : kStrings) {
                const double hz = a4 * (temper == Temper::Pure ? string.pure : string.equal);
                Press(Shipped(string.file), hz, 440.0 * string.pure);
                const std::vector<float> heard = output.Pull(static_cast<std::size_t>(3.5 * kRate));
                const double measured = vtest::EstimateFrequency(vtest::Slice(heard, kRate, 0.5, 3.5), kRate);
                EXPECT_NEAR(vtest::CentsBetween(measured, hz), 0.0, 0.1)
                    << string.file << " at A = " << a4 << (temper == Temper::Pure ? " pure" : " equal");
            }
        }
    }
}

// With nothing chosen the form asks for each string's own default frequency, and the tone is the
// file's, bit for bit.
TEST_F(TunedPlayback, TheDefaultPitchPlaysTheFileUntouched)
{
    for (const ShippedString& string : kStrings) {
        std::shared_ptr<const SoundBuffer> file;
        ASSERT_FALSE(WaveDecoder::Load(String(Shipped(string.file)), file));
        Press(Shipped(string.file), 440.0 * string.pure, 440.0 * string.pure);
        EXPECT_EQ(output.starts.back().samples, file->data()) << string.file;
        EXPECT_EQ(output.starts.back().to, file->size());
        EXPECT_EQ(output.starts.back().options.ready, nullptr);
    }
}

// A held tone plays on past the file's end, at its pitch and with no click, until Close silences
// it; at the default pitch it loops the file's own frames.
TEST_F(TunedPlayback, AHeldToneSoundsUntilClosed)
{
    for (const double hz : {440.0, 442.0, 415.0 * 2 / 3}) {
        Press(Shipped("a1.wav"), hz, 440.0, true);
        const std::vector<float> heard = output.Pull(static_cast<std::size_t>(12.0 * kRate));
        const auto late = vtest::Slice(heard, kRate, 10.5, 12.0);
        EXPECT_NEAR(vtest::CentsBetween(vtest::EstimateFrequency(late, kRate), hz), 0.0, 0.1) << hz;
        EXPECT_TRUE(
            vtest::FindClicks(vtest::Slice(heard, kRate, 0.2, 12.0), kRate, {.edgesFromSilence = false}).empty())
            << hz;
        EXPECT_GT(vtest::RmsDbfs(late), -20.0) << hz;
        ASSERT_TRUE(output.Sounding());
        player.Close();
        audio_test::EndTurn();
        EXPECT_FALSE(output.Sounding());
        output.Pull(VoiceMixer::kFadeFrames);
        EXPECT_EQ(vtest::Peak(output.Pull(4800)), 0.0) << hz;
    }
}

// A file without a loop plays once, held or not, taken to be at its string's default pitch.
TEST_F(TunedPlayback, AFileWithoutALoopPlaysOnceAtItsNominalPitch)
{
    const auto plain = WriteTone("a1.wav", 440.0, 1.0);
    Press(plain.string(), 442.0, 440.0, true);
    const std::vector<float> heard = output.Pull(static_cast<std::size_t>(1.2 * kRate));
    EXPECT_NEAR(vtest::CentsBetween(vtest::EstimateFrequency(vtest::Slice(heard, kRate, 0.1, 0.9), kRate), 442.0), 0.0,
                0.1);
    EXPECT_FALSE(output.Sounding());
    EXPECT_LT(vtest::Peak(vtest::Slice(heard, kRate, 1.0, 1.2)), 1e-3);
}

// Prepared when the pitch changed, the tone is resampled in the worker; a press that comes before
// the worker has got far still starts with the first part ready, and plays in tune.
TEST_F(TunedPlayback, APreparedToneStartsReadyEvenWhenPressedAtOnce)
{
    player.FileName = String(Shipped("d1.wav"));
    player.Frequency = 442.0 * 2 / 3;
    player.NominalFrequency = 440.0 * 2 / 3;
    player.Prepare();
    player.Open();
    player.Play();
    ASSERT_EQ(output.starts.size(), 1u);
    const FakeOutput::StartCall& start = output.starts.back();
    ASSERT_NE(start.options.ready, nullptr);
    EXPECT_GE(start.options.ready->load(), ToneTuner::kFirstFrames);
    while (start.options.ready->load() < start.to)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const std::vector<float> heard = output.Pull(static_cast<std::size_t>(3.0 * kRate));
    EXPECT_NEAR(
        vtest::CentsBetween(vtest::EstimateFrequency(vtest::Slice(heard, kRate, 0.5, 3.0), kRate), 442.0 * 2 / 3), 0.0,
        0.1);

    player.FileName = String((dir / "missing.wav").string());
    EXPECT_THROW(player.Prepare(), EMCIDeviceError);
}

// A file whose chunk names a pitch two octaves and more from the one asked for is taken to be
// mislabelled, and plays as it is; one without a chunk and no nominal pitch cannot be tuned either.
TEST_F(TunedPlayback, AnUntunablePitchPlaysTheFileAsItIs)
{
    const auto path = dir / "a1.wav";
    std::vector<std::uint8_t> wav
        = vtest::EncodeWav(audio_test::Sine(440.0, 48000, 0.5), 1, 48000, vtest::WavFormat::S16);
    WavWriter::AppendSampler(wav, {100.0, 0, 1199});
    WavWriter::Write(path, wav);
    std::shared_ptr<const SoundBuffer> file;
    ASSERT_FALSE(WaveDecoder::Load(String(path.string()), file));
    Press(path.string(), 442.0, 440.0);
    EXPECT_EQ(output.starts.back().samples, file->data());
    const auto plain = WriteTone("d1.wav", 440.0, 0.5);
    ASSERT_FALSE(WaveDecoder::Load(String(plain.string()), file));
    Press(plain.string(), 442.0, 0.0);
    EXPECT_EQ(output.starts.back().samples, file->data());
}

} // namespace
