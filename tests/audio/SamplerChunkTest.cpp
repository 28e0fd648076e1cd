/*
 * Tones are encoded in memory, given a sampler chunk, written to disk and read back through
 * WaveDecoder::Load, so the writer and the reader are checked against each other. The
 * parameterised suite starts from one good file, changes a few bytes of its chunk in place and
 * loads it again. A damaged chunk must not cost the sound: the load has to succeed in every case,
 * while pitch and loop are kept or dropped separately.
 */
#include "AudioFixture.h"
#include "audio/SamplerChunk.h"
#include "audio/WaveDecoder.h"

#include <cstring>

using audio_test::AudioFixture;
using audio_test::Succeeded;

namespace {

// A second of a 16-bit mono tone at `rate` with the sampler chunk the tone generator writes.
std::vector<std::uint8_t> ToneWithSampler(const SamplerInfo& sampler, int rate = 48000)
{
    std::vector<std::uint8_t> wav
        = vtest::EncodeWav(audio_test::Sine(440.0, rate, 1.0), 1, rate, vtest::WavFormat::S16);
    WavWriter::AppendSampler(wav, sampler);
    return wav;
}

// The body of the sampler chunk in an encoded file.
std::uint8_t* SamplerBody(std::vector<std::uint8_t>& wav)
{
    // The search starts after the 12-byte RIFF header and moves a byte at a time, so it needs no
    // chunk sizes. The pointer returned goes into the vector and is lost if the vector
    // reallocates.
    for (std::size_t i = 12; i + 8 <= wav.size(); ++i) {
        if (std::memcmp(wav.data() + i, "smpl", 4) == 0)
            return wav.data() + i + 8;
    }
    return nullptr;
}

void PutU32(std::uint8_t* at, std::uint32_t value)
{
    // Lowest byte first, as RIFF stores numbers: 48000 (0xBB80) becomes 80 BB 00 00.
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

class SamplerChunkTest : public AudioFixture {
protected:
    SamplerChunk Load(const std::vector<std::uint8_t>& wav, std::size_t* frames = nullptr)
    {
        // The counter gives each load within a test its own file, 1.wav, 2.wav and so on.
        const auto path = dir / (std::to_string(++files_) + ".wav");
        WavWriter::Write(path, wav);
        std::shared_ptr<const SoundBuffer> sound;
        SamplerChunk sampler;
        // Passes for damaged chunks too: the helper is shared by all the tests here, so a bad
        // chunk reported as a load error would fail at this line.
        EXPECT_TRUE(Succeeded(WaveDecoder::Load(String(path.string()), sound, sampler)));
        if (frames && sound)
            *frames = sound->size();
        return sampler;
    }

    int files_ = 0;
};

// The pitch written as a MIDI note and a fraction of a semitone comes back within far less than
// the 1e-9 below which the player leaves a tone as it is.
TEST_F(SamplerChunkTest, PitchAndLoopSurviveTheRoundTrip)
{
    for (double pitch : {195.5555555555556, 293.3333333333333, 440.0, 660.0, 8.5, 12000.0, 441.0 * 4 / 9}) {
        const SamplerChunk chunk = Load(ToneWithSampler({pitch, 5760, 6959}));
        EXPECT_NEAR(chunk.pitch / pitch, 1.0, 1e-11) << pitch;
        EXPECT_TRUE(chunk.hasLoop);
        EXPECT_EQ(chunk.loopStart, 5760u);
        EXPECT_EQ(chunk.loopEnd, 6959u);
    }
    // MIDI note 127 plus a whole semitone is about 13290 Hz and note 0 is about 8.18 Hz, so
    // neither pitch can be written as a note and an upward fraction.
    EXPECT_THROW(ToneWithSampler({5.0, 0, 10}), WavError);
    EXPECT_THROW(ToneWithSampler({14000.0, 0, 10}), WavError);
}

TEST_F(SamplerChunkTest, AFileWithoutOneHasNoPitchAndNoLoop)
{
    const SamplerChunk chunk
        = Load(vtest::EncodeWav(audio_test::Sine(440.0, 48000, 0.5), 1, 48000, vtest::WavFormat::S16));
    EXPECT_EQ(chunk.pitch, 0.0);
    EXPECT_FALSE(chunk.hasLoop);
}

// Loops are counted in the file's frames; the decoder converts to the output's rate.
TEST_F(SamplerChunkTest, LoopsFollowTheFileToTheOutputRate)
{
    std::size_t frames = 0;
    const SamplerChunk half = Load(ToneWithSampler({440.0, 100, 299}, 24000), &frames);
    EXPECT_EQ(frames, 48000u);
    EXPECT_TRUE(half.hasLoop);
    // The end is the loop's last frame, not the one after it. Frames 100 to 299 are 200 frames;
    // doubled they are 400, from 200 to 599. Doubling 299 itself would give 598 and lose a frame.
    EXPECT_EQ(half.loopStart, 200u);
    EXPECT_EQ(half.loopEnd, 599u);
    // At 44.1 kHz a loop of 441 frames is 480 frames at 48 kHz, one of 440 is no whole number.
    const SamplerChunk whole = Load(ToneWithSampler({440.0, 441, 881}, 44100));
    EXPECT_TRUE(whole.hasLoop);
    EXPECT_EQ(whole.loopStart, 480u);
    EXPECT_EQ(whole.loopEnd, 959u);
    const SamplerChunk broken = Load(ToneWithSampler({440.0, 441, 880}, 44100));
    // 440 frames would be 478.9 at the output's rate. The loop is dropped rather than rounded, and
    // the pitch stays.
    EXPECT_FALSE(broken.hasLoop);
    EXPECT_NEAR(broken.pitch, 440.0, 1e-6);
}

struct Hostile {
    // Becomes the test's name suffix, so it must be unique and made of characters GoogleTest
    // accepts there.
    const char* name;
    // Changes the body of a good chunk (pitch 440, loop [1000, 1999], in a 1 s file).
    void (*edit)(std::vector<std::uint8_t>& wav, std::uint8_t* body);
    // Whether the pitch, and below it the loop, should still be reported after the edit.
    bool pitch;
    bool loop;
};

class HostileChunks : public SamplerChunkTest, public ::testing::WithParamInterface<Hostile> { };

TEST_P(HostileChunks, AreIgnoredSafely)
{
    std::vector<std::uint8_t> wav = ToneWithSampler({440.0, 1000, 1999});
    GetParam().edit(wav, SamplerBody(wav));
    const SamplerChunk chunk = Load(wav);
    EXPECT_EQ(chunk.pitch > 0, GetParam().pitch);
    if (GetParam().pitch) {
        EXPECT_NEAR(chunk.pitch, 440.0, 1e-6);
    }
    EXPECT_EQ(chunk.hasLoop, GetParam().loop);
}

// Offsets count from the chunk's body: the note at 12, the loop count at 28, the extra data's size
// at 32, the first loop at 36 with its type, start and end at 4, 8 and 12 within it; the chunk's
// own size lies at -4. A bad loop costs only the loop, but counts that contradict the chunk's size
// cost the pitch as well. Two loops need 36 + 2 * 24 = 84 bytes; 0xAAAAAAAB loops of 24 bytes come
// to 8 in 32-bit arithmetic, which would seem to fit.
INSTANTIATE_TEST_SUITE_P(
    SamplerChunk, HostileChunks,
    ::testing::Values(
        Hostile{"Good", [](auto&, std::uint8_t*) {}, true, true},
        Hostile{"LoopEndsAfterTheData", [](auto&, std::uint8_t* b) { PutU32(b + 36 + 12, 48000); }, true, false},
        Hostile{"LoopStartsAfterTheData", [](auto&, std::uint8_t* b) { PutU32(b + 36 + 8, 0xFFFFFFF0u); }, true, false},
        Hostile{"LoopOfNoLength", [](auto&, std::uint8_t* b) { PutU32(b + 36 + 12, 1000); }, true, false},
        Hostile{"LoopBackwards", [](auto&, std::uint8_t* b) { PutU32(b + 36 + 12, 999); }, true, false},
        Hostile{"LoopNotForward", [](auto&, std::uint8_t* b) { PutU32(b + 36 + 4, 1); }, true, false},
        Hostile{"NoLoops", [](auto&, std::uint8_t* b) { PutU32(b + 28, 0); }, true, false},
        Hostile{"AbsurdPitch", [](auto&, std::uint8_t* b) { PutU32(b + 12, 0x80000000u); }, false, true},
        Hostile{"LoopCountBeyondTheChunk", [](auto&, std::uint8_t* b) { PutU32(b + 28, 2); }, false, false},
        Hostile{"LoopCountThatWouldWrap", [](auto&, std::uint8_t* b) { PutU32(b + 28, 0xAAAAAAABu); }, false, false},
        Hostile{"SamplerDataBeyondTheChunk", [](auto&, std::uint8_t* b) { PutU32(b + 32, 0xFFFFFFFFu); }, false, false},
        Hostile{"ChunkSizeBeyondTheFile", [](auto&, std::uint8_t* b) { PutU32(b - 4, 0x7FFFFFF0u); }, true, true},
        Hostile{"Truncated",
                [](auto& wav, std::uint8_t* b) {
                    const std::size_t at = static_cast<std::size_t>(b - wav.data());
                    // Twenty bytes still hold the note and its fraction, yet the fixed 36-byte
                    // part is incomplete, so nothing is taken from it. Shrinking does not
                    // reallocate, so the body pointer stays valid for the next line.
                    wav.resize(at + 20);
                    PutU32(b - 4, 20);
                },
                false, false},
        Hostile{"TooLargeToRead",
                [](auto& wav, std::uint8_t* b) {
                    // The offset is taken before the resize, which may move the buffer and leave
                    // the body pointer dangling.
                    const std::size_t at = static_cast<std::size_t>(b - wav.data());
                    // The added bytes are zeros at the end and the original fields stay intact, so
                    // only the size can be the reason for refusal.
                    wav.resize(at + SamplerChunk::kMaxBytes + 2);
                    PutU32(wav.data() + at - 4, SamplerChunk::kMaxBytes + 2);
                },
                false, false}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
