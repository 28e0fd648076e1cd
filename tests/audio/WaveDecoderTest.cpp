/*
 * Writes or encodes WAV data, hands it to WaveDecoder as a path through Load or as bytes through
 * Decode, and checks the error and the 48 kHz mono samples that come back. One parameterised suite
 * plays a tone in many layouts and measures it; another builds unplayable inputs in the fixture's
 * folder and expects an error with no buffer. The single tests at the end cover false sizes, error
 * text, reuse of an already loaded file, and odd folder names. Sample counts are seconds times
 * 48000, so 0.2 s is 9600.
 */
#include "AudioFixture.h"
#include "PitchAnalysis.h"
#include "audio/WaveDecoder.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <fstream>
#include <functional>
#include <future>
#include <random>
#include <thread>

using audio_test::AudioFixture;
using audio_test::Sine;
using audio_test::Succeeded;
using Kind = AudioError::Kind;

namespace {

struct Layout {
    const char* name;
    vtest::WavFormat format;
    int channels;
    int rate;
    vtest::WavHeader header = vtest::WavHeader::Canonical;
};

class DecodedFormats : public AudioFixture, public ::testing::WithParamInterface<Layout> { };

// Every layout a user might drop in must come out at 48 kHz mono with its true pitch,
// its level and its length.
TEST_P(DecodedFormats, KeepPitchLevelAndLength)
{
    // The 0.5 passed to Sine is the level both peak checks below compare with, for stereo layouts
    // as well as mono ones.
    const Layout& l = GetParam();
    constexpr double kHz = 440.0;
    constexpr double kSeconds = 1.5;
    const auto path = dir / "tone.wav";
    vtest::WriteWav(path, Sine(kHz, l.rate, kSeconds, 0.5, l.channels), l.channels, l.rate, l.format, l.header);

    std::shared_ptr<const SoundBuffer> sound;
    ASSERT_TRUE(Succeeded(WaveDecoder::Load(String(path.string()), sound)));
    ASSERT_TRUE(sound);
    // 1.5 s is 72000 samples; the 48 allowed either way are 1 ms, room for rounding when the rate
    // is converted.
    EXPECT_NEAR(static_cast<double>(sound->size()), kSeconds * 48000, 48.0);

    // Leave the resampler's edges out of the measurement.
    const std::vector<float> heard = audio_test::ToFloat(*sound);
    const vtest::Samples middle = vtest::Slice(heard, 48000, 0.1, kSeconds - 0.1);
    const double hz = vtest::EstimateFrequency(middle, 48000);
    // Half a cent at 440 Hz is about 0.13 Hz, so even a slightly wrong conversion ratio fails
    // here.
    EXPECT_NEAR(vtest::CentsBetween(hz, kHz), 0.0, 0.5) << hz << " Hz";
    // An 8-bit step is 1/128, about 0.008, which is already coarser than the 0.005 allowed to the
    // other formats.
    const double tolerance = l.format == vtest::WavFormat::U8 ? 0.02 : 0.005;
    EXPECT_NEAR(vtest::Peak(middle), 0.5, tolerance);
    // The very end must still be the tone: nothing lost, nothing added after it.
    const vtest::Samples end = vtest::Slice(heard, 48000, kSeconds - 0.005, kSeconds);
    // The last 5 ms are 240 samples, a little over two periods of 440 Hz, so a full peak must fall
    // among them.
    EXPECT_NEAR(vtest::Peak(end), 0.5, 0.02);
}

using vtest::WavFormat;
using vtest::WavHeader;
// The rates lie below, at and above 48 kHz, so the tone is converted up, passed at its own rate
// and converted down. The names become test names, which must be unique and made of letters,
// digits and underscores.
const Layout kLayouts[] = {
    {"U8Mono8000", WavFormat::U8, 1, 8000},
    {"U8Stereo22050", WavFormat::U8, 2, 22050},
    {"S16Mono8000", WavFormat::S16, 1, 8000},
    {"S16Mono22050", WavFormat::S16, 1, 22050},
    {"S16Mono44100", WavFormat::S16, 1, 44100},
    {"S16Mono48000", WavFormat::S16, 1, 48000},
    {"S16Stereo44100", WavFormat::S16, 2, 44100},
    {"S16Mono96000", WavFormat::S16, 1, 96000},
    {"S24Mono44100", WavFormat::S24, 1, 44100},
    {"S24Stereo96000", WavFormat::S24, 2, 96000},
    {"S32Mono48000", WavFormat::S32, 1, 48000},
    {"S32Stereo22050", WavFormat::S32, 2, 22050},
    {"F32Mono48000", WavFormat::F32, 1, 48000},
    {"F32Stereo44100", WavFormat::F32, 2, 44100},
    {"F32Mono192000", WavFormat::F32, 1, 192000},
    {"ExtensibleS16Stereo48000", WavFormat::S16, 2, 48000, WavHeader::Extensible},
    {"ExtensibleS24Mono96000", WavFormat::S24, 1, 96000, WavHeader::Extensible},
    {"ExtensibleF32Mono44100", WavFormat::F32, 1, 44100, WavHeader::Extensible},
};

INSTANTIATE_TEST_SUITE_P(Wav, DecodedFormats, ::testing::ValuesIn(kLayouts),
                         [](const auto& info) { return std::string(info.param.name); });

// Writes the file named by the test, returning the path to open.
using MakeBrokenFile = std::function<std::filesystem::path(const std::filesystem::path& dir)>;

// The make function runs inside the test, once the fixture's folder exists; the table itself
// creates no files.
struct BrokenFile {
    const char* name;
    MakeBrokenFile make;
    // The kind of error the decoder must report; None for any (SDL's loader judges those).
    Kind kind = Kind::None;
};

void WriteBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes)
{
    // The temporary stream is closed at the end of this statement, so the bytes are in the file
    // before the decoder opens it. An empty vector still creates the file.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Gives 9600 samples, 19200 bytes of data behind the header. The tests below patch it at fixed
// header offsets: 16 for the fmt chunk's size, 22 for the channel count, 40 for the data chunk's
// size.
std::vector<std::uint8_t> GoodWav()
{
    const auto samples = Sine(440.0, 48000, 0.2);
    return vtest::EncodeWav(samples, 1, 48000, vtest::WavFormat::S16);
}

// Overwrites four bytes, lowest first as WAV stores them: 0x7FFFFFF0 becomes F0 FF FF 7F. Nothing
// is checked, so at + 4 must not exceed the size of bytes.
void PutU32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
}

const BrokenFile kBrokenFiles[] = {
    {"Fifo",
     [](const auto& dir) {
         // Nobody writes to this pipe, so an ordinary blocking open for reading would wait
         // forever; the decoder has to refuse it instead.
         const auto p = dir / "fifo.wav";
         ::mkfifo(p.c_str(), 0600);
         return p;
     },
     Kind::Unreadable},
    {"DevZero", [](const auto&) { return std::filesystem::path("/dev/zero"); }, Kind::Unreadable},
    {"Directory",
     [](const auto& dir) {
         std::filesystem::create_directory(dir / "folder.wav");
         return dir / "folder.wav";
     },
     Kind::Unreadable},
    {"DanglingSymlink",
     [](const auto& dir) {
         std::filesystem::create_symlink(dir / "nowhere.wav", dir / "dangling.wav");
         return dir / "dangling.wav";
     },
     Kind::NoSuchFile},
    {"SymlinkLoop",
     [](const auto& dir) {
         // A link may be made before its target exists, so the two can point at each other.
         // Following them never reaches a file, and the decoder must report that like a missing
         // one.
         std::filesystem::create_symlink(dir / "loop2.wav", dir / "loop1.wav");
         std::filesystem::create_symlink(dir / "loop1.wav", dir / "loop2.wav");
         return dir / "loop1.wav";
     },
     Kind::NoSuchFile},
    {"EmptyFile",
     [](const auto& dir) {
         WriteBytes(dir / "empty.wav", {});
         return dir / "empty.wav";
     },
     Kind::NotWave},
    {"TruncatedHeader",
     [](const auto& dir) {
         auto bytes = GoodWav();
         // 30 bytes end inside the fmt chunk, whose body starts at byte 20, so there is no data
         // chunk at all.
         bytes.resize(30);
         WriteBytes(dir / "short.wav", bytes);
         return dir / "short.wav";
     }},
    {"FmtChunkClaimsGigabytes",
     [](const auto& dir) {
         auto bytes = GoodWav();
         PutU32(bytes, 16, 0xFFFFFFF0u);
         WriteBytes(dir / "liar.wav", bytes);
         return dir / "liar.wav";
     }},
    {"ZeroChannels",
     [](const auto& dir) {
         auto bytes = GoodWav();
         // The channel count is a 16-bit field, so both bytes are cleared. With no channels a
         // frame has no size, and a frame count cannot be divided out.
         bytes[22] = bytes[23] = 0;
         WriteBytes(dir / "nochannels.wav", bytes);
         return dir / "nochannels.wav";
     }},
    {"RandomBytes",
     [](const auto& dir) {
         // The fixed seed gives the same 4096 bytes on every run, so a failure can be repeated.
         std::mt19937 random(7);
         std::vector<std::uint8_t> bytes(4096);
         for (auto& b : bytes)
             b = static_cast<std::uint8_t>(random());
         WriteBytes(dir / "noise.wav", bytes);
         return dir / "noise.wav";
     }},
    {"TextFile",
     [](const auto& dir) {
         std::ofstream(dir / "notes.wav") << "G D A E\n";
         return dir / "notes.wav";
     }},
    {"SparseGigabyte",
     [](const auto& dir) {
         const auto p = dir / "huge.wav";
         const int fd = ::open(p.c_str(), O_CREAT | O_WRONLY, 0600);
         // Extending the file writes no data: it reads as 1 GiB of zeros yet takes almost no disk
         // space. EXPECT is needed here because ASSERT returns without a value, which a function
         // returning a path cannot do.
         EXPECT_EQ(::ftruncate(fd, off_t{1} << 30), 0);
         ::close(fd);
         return p;
     },
     Kind::CannotPlay},
};

class BrokenFiles : public AudioFixture, public ::testing::WithParamInterface<BrokenFile> { };

TEST_P(BrokenFiles, LoadFailsPromptlyAndLeavesNothing)
{
    const BrokenFile& broken = GetParam();
    const auto path = broken.make(dir);

    // Load runs on another thread only so that a hang fails the test instead of stalling it;
    // the thread is left behind if it never returns.
    struct Outcome {
        AudioError error;
        bool empty = false;
    };
    // The promise is shared with the thread, and the path is copied into it, so a thread still
    // stuck in Load never refers to this function's locals.
    auto outcome = std::make_shared<std::promise<Outcome>>();
    auto done = outcome->get_future();
    std::thread([file = String(path.string()), outcome] {
        std::shared_ptr<const SoundBuffer> sound;
        const AudioError error = WaveDecoder::Load(file, sound);
        outcome->set_value({error, !sound});
    }).detach();
    if (done.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
        ADD_FAILURE() << "Load did not return within 5 s";
        // A normal exit would destroy static objects while the stuck thread may still use them.
        // This ends the whole test program, so the tests after it do not run.
        std::quick_exit(1);
    }
    const Outcome result = done.get();
    ASSERT_TRUE(result.error) << "a broken file loaded";
    EXPECT_TRUE(result.empty);
    // Kind::None in the table means that some error is required but its kind is left open.
    if (broken.kind != Kind::None) {
        EXPECT_EQ(result.error.GetKind(), broken.kind) << result.error.Text().ToUtf8();
    }
}

INSTANTIATE_TEST_SUITE_P(Load, BrokenFiles, ::testing::ValuesIn(kBrokenFiles),
                         [](const auto& info) { return std::string(info.param.name); });

class DecoderTest : public AudioFixture { };

// A data chunk that promises more than the file holds may play what is there or fail;
// either way it must not read past the end or hang.
TEST_F(DecoderTest, DataChunkLongerThanTheFilePlaysWhatIsThereOrFails)
{
    auto bytes = GoodWav();
    // The data chunk claims nearly 2 GiB where 19200 bytes follow. The value still fits a signed
    // 32-bit integer, so it cannot be caught merely by turning negative.
    PutU32(bytes, 40, 0x7FFFFFF0u);
    SoundBuffer out;
    const AudioError error = WaveDecoder::Decode(bytes, out);
    if (!error)
        EXPECT_NEAR(static_cast<double>(out.size()), 0.2 * 48000, 48.0);
    else
        EXPECT_TRUE(out.empty());
}

TEST_F(DecoderTest, SdlRejectionCarriesSdlsOwnText)
{
    // A complete RIFF header whose size, 4, covers just the word WAVE: the form is right but there
    // is no chunk to play.
    const std::vector<std::uint8_t> bytes = {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A', 'V', 'E'};
    SoundBuffer out;
    const AudioError error = WaveDecoder::Decode(bytes, out);
    ASSERT_EQ(error.GetKind(), Kind::NotWave);
    const String text = error.Text();
    const String generic = AudioError(Kind::NotWave).Text();
    // More than three extra characters are required, so a separator added without any text behind
    // it would not pass.
    EXPECT_GT(text.Length(), generic.Length() + 3) << text.ToUtf8();
    EXPECT_EQ(text.SubString(0, generic.Length()), generic);
}

TEST_F(DecoderTest, ChangedFileIsDecodedAgain)
{
    const auto path = WriteTone("a1.wav", 440.0, 0.5);
    std::shared_ptr<const SoundBuffer> first, again, changed;
    ASSERT_TRUE(Succeeded(WaveDecoder::Load(String(path.string()), first)));
    ASSERT_TRUE(Succeeded(WaveDecoder::Load(String(path.string()), again)));
    // This compares the pointers, not the samples: the second Load must hand back the very same
    // buffer.
    EXPECT_EQ(first, again) << "an unchanged file is not decoded twice";
    std::filesystem::remove(path);
    // The new tone has the same path and pitch but half the length, so the count tells it from the
    // earlier buffer: 0.25 s is 12000 samples, where the old one had 24000.
    WriteTone("a1.wav", 440.0, 0.25);
    ASSERT_TRUE(Succeeded(WaveDecoder::Load(String(path.string()), changed)));
    EXPECT_EQ(changed->size(), 12000u);
}

TEST_F(DecoderTest, FoldersWithNonAsciiAndNonUtf8NamesOpen)
{
    const std::string base = dir.string();
    // The first folder name is valid UTF-8; the second is not, since 0xFF and 0xFE occur in no
    // UTF-8 text. Linux accepts both, as names there are plain bytes.
    for (const std::string& folder : {base + "/\xE5\xB0\x8F\xE6\x8F\x90\xE7\x90\xB4", base + "/\xFF\xFE"}) {
        ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
        const std::string file = folder + "/a1.wav";
        vtest::WriteWav(file, Sine(440.0, 48000, 0.2), 1, 48000, vtest::WavFormat::S16);

        std::shared_ptr<const SoundBuffer> sound;
        ASSERT_TRUE(Succeeded(WaveDecoder::Load(String::FromBytes(file), sound))) << file;
        // The file is already at 48 kHz, so the length must be exact, without the allowance made
        // for converted rates.
        EXPECT_EQ(sound->size(), 9600u);
    }
}

} // namespace
