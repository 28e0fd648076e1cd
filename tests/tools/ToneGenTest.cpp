/*
 * Tests the tone generator at two levels: its option parser called directly, and the built program
 * run through the shell. The parser tests touch no files. The program tests share a fixture that
 * gives each test a scratch directory and captures the exit status and stderr; they then read the
 * written files back and hold them against what StringTuning, ToneSynth and WavWriter give in this
 * process. Checks made string by string use one index for both the file name and the frequency.
 */
#include "PitchAnalysis.h"
#include "StringTuning.h"
#include "TestPaths.h"
#include "ToneGenOptions.h"
#include "ToneSynth.h"
#include "WavFile.h"
#include "WavWriter.h"
#include "audio/SamplerChunk.h"
#include "audio/SoundFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// In the order of StringTuning::Strings(), so that index i means the same string in both.
const char* const kToneFiles[] = {"g.wav", "d1.wav", "a1.wav", "e2.wav"};

// Lets a test pass a braced list, which becomes a vector here and then the span that the parser
// takes. The views point at string literals, so they outlive the call.
ToneGenOptions Parse(std::vector<std::string_view> args)
{
    return ToneGenOptions::Parse(args);
}

struct BadArgs {
    std::string name;
    std::vector<std::string_view> args;
    // A part of the expected message, looked for with find, so the rest of the wording may change.
    std::string message;
};

// GoogleTest finds this by argument type and shows the case's name instead of the raw bytes of the
// struct.
void PrintTo(const BadArgs& c, std::ostream* os)
{
    *os << c.name;
}

class ToneGenBadArgsTest : public ::testing::TestWithParam<BadArgs> { };

} // namespace

TEST(ToneGenOptionsTest, DefaultsAndEveryOption)
{
    ToneGenOptions defaults = Parse({"--out", "x"});
    EXPECT_EQ(defaults.a4, 440.0);
    EXPECT_EQ(defaults.temperament, Temperament::Just);
    EXPECT_EQ(defaults.tone.timbre, Timbre::Violin);
    EXPECT_GE(defaults.tone.seconds, 8.0);
    EXPECT_EQ(defaults.tone.sampleRate, 48000);

    // Mixes both spellings, "--a4=442.5" and a value in the next argument. 442.5 is exact in
    // binary, so it can be compared for equality.
    ToneGenOptions all
        = Parse({"--a4=442.5", "--temperament", "equal", "--timbre", "sine", "--seconds", "8", "--out", "dir/sub"});
    EXPECT_EQ(all.a4, 442.5);
    EXPECT_EQ(all.temperament, Temperament::Equal);
    EXPECT_EQ(all.tone.timbre, Timbre::Sine);
    EXPECT_EQ(all.tone.seconds, 8.0);
    EXPECT_EQ(all.outDir, fs::path("dir/sub"));
    EXPECT_TRUE(Parse({"--help"}).help);
}

TEST_P(ToneGenBadArgsTest, RejectedWithMessage)
{
    try {
        // Only std::invalid_argument is caught; any other exception fails the test by itself.
        Parse(GetParam().args);
        FAIL() << "accepted";
    } catch (const std::invalid_argument& error) {
        EXPECT_NE(std::string(error.what()).find(GetParam().message), std::string::npos) << error.what();
    }
}

// Each case breaks one rule. 466.01 is just past the upper limit, "440Hz" has a number followed by
// more text, "inf" parses but is not finite, and A4Missing puts the option last so that no value
// follows. The names become part of the test names, so they must be unique and hold only letters
// and digits.
INSTANTIATE_TEST_SUITE_P(
    Cases, ToneGenBadArgsTest,
    ::testing::Values(BadArgs{"A4TooLow", {"--a4", "300", "--out", "x"}, "between 392 and 466 Hz, got 300"},
                      BadArgs{"A4TooHigh", {"--a4=466.01", "--out", "x"}, "between 392 and 466 Hz"},
                      BadArgs{"A4NotANumber", {"--a4", "440Hz", "--out", "x"}, "--a4 expects a number"},
                      BadArgs{"A4Infinite", {"--a4", "inf", "--out", "x"}, "--a4 expects a number"},
                      BadArgs{"A4Missing", {"--out", "x", "--a4"}, "--a4 needs a value"},
                      BadArgs{"Temperament", {"--temperament", "meantone", "--out", "x"}, "'just' or 'equal'"},
                      BadArgs{"Timbre", {"--timbre", "flute", "--out", "x"}, "--timbre must be"},
                      BadArgs{"Seconds", {"--seconds", "0.5", "--out", "x"}, "--seconds must be"},
                      BadArgs{"Unknown", {"--volume", "3", "--out", "x"}, "unknown option '--volume'"},
                      BadArgs{"NoOut", {"--a4", "440"}, "--out DIR is required"}),
    [](const auto& info) { return info.param.name; });

namespace {

// Runs the built tonegen in a scratch directory of its own.
class ToneGenProgramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        program_ = fs::path(VT_BINARY_DIR) / "bin" / "tonegen";
        // A fatal failure here keeps the test body from running.
        ASSERT_TRUE(fs::exists(program_)) << program_ << " is not built";
        // The process id and the test name keep tests that run at the same time apart. A directory
        // left by an earlier process with the same id is removed before use.
        dir_ = fs::temp_directory_path()
            / ("vt-tonegen-" + std::to_string(::getpid()) + "-"
               + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Exit status; stderr is kept in errors_.
    int Run(const std::string& args)
    {
        // The shell empties this file on each run, so errors_ holds the messages of the latest run
        // only.
        const fs::path errors = dir_ / "stderr.txt";
        std::ostringstream command;
        // args goes to the shell as it is and is split there, so callers put their own quotes
        // around paths.
        command << '\'' << program_.string() << "' " << args << " >/dev/null 2>'" << errors.string() << '\'';
        int status = std::system(command.str().c_str());
        std::ifstream in(errors);
        std::stringstream text;
        text << in.rdbuf();
        errors_ = text.str();
        // std::system gives a wait status, not an exit code. WEXITSTATUS means something only
        // after a normal exit; any other end gives -1, which no exit code can equal.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    fs::path program_;
    fs::path dir_;
    std::string errors_;
};

} // namespace

// The build must write the same files on every run, and what it writes is what the
// measured synthesis makes.
TEST_F(ToneGenProgramTest, WritesTheSameBytesEveryRun)
{
    ASSERT_EQ(Run("--out '" + (dir_ / "one").string() + "'"), 0) << errors_;
    ASSERT_EQ(Run("--out '" + (dir_ / "two").string() + "'"), 0) << errors_;
    StringTuning tuning(440.0, Temperament::Just);
    // Default settings, as in a run without --timbre or --seconds; other settings would make the
    // expected bytes differ.
    ToneSynth synth({});
    for (std::size_t i = 0; i < 4; ++i) {
        auto one = vtest::ReadFileBytes(dir_ / "one" / kToneFiles[i]);
        EXPECT_EQ(one, vtest::ReadFileBytes(dir_ / "two" / kToneFiles[i])) << kToneFiles[i];
        // The samples as ever, then the sampler chunk with the tone's pitch and loop.
        const double hz = tuning.Strings()[i].frequency;
        std::vector<std::uint8_t> expected = WavWriter::Encode(synth.Render(hz), 1, 48000);
        const auto [loopStart, loopEnd] = synth.SteadyLoop(hz);
        WavWriter::AppendSampler(expected, {hz, loopStart, loopEnd});
        EXPECT_EQ(one, expected) << kToneFiles[i];
        // And the set the build put beside the executable is the default one.
        fs::path built = fs::path(VT_BINARY_DIR) / "bin" / kToneFiles[i];
        // The comparison is skipped when the build has not put the files there.
        if (fs::exists(built)) {
            EXPECT_EQ(one, vtest::ReadFileBytes(built)) << built;
        }
    }
    // A finished run leaves no file behind under the temporary name.
    EXPECT_FALSE(fs::exists(dir_ / "one" / "g.wav.tmp"));
}

TEST_F(ToneGenProgramTest, OptionsReachTheFiles)
{
    ASSERT_EQ(Run("--a4 442 --temperament equal --seconds 8 --out '" + dir_.string() + "'"), 0) << errors_;
    vtest::WavFile a = vtest::WavFile::Read(dir_ / "a1.wav");
    EXPECT_DOUBLE_EQ(a.Seconds(), 8.0);
    vtest::WavFile e = vtest::WavFile::Read(dir_ / "e2.wav");
    // Half a second is cut from each end of the 8 s tone, to keep the attack and the release out
    // of the measurement.
    double measured = vtest::EstimateFrequency(vtest::Slice(e.samples, e.rate, 0.5, 7.5), e.rate);
    // Equal temperament puts E at 442 × 2^(7/12), about 662.25 Hz. The just E would be 663 Hz,
    // some 2 cents higher, so a tolerance of 0.1 cent also shows that --temperament took effect.
    EXPECT_NEAR(vtest::CentsBetween(measured, 442.0 * std::exp2(7.0 / 12.0)), 0.0, 0.1);
}

// Each file names its own pitch, and loops over whole periods of its steady part: the frames
// after the loop's end are the loop's first frames again, to the bit where the periods fit whole
// frames (pure fifths from a whole A); equal temperament's irrational periods never do, and its
// loops are only a thousandth of a frame off (a step 70 dB down on the steepest edge).
TEST_F(ToneGenProgramTest, FilesNameTheirPitchAndLoopOverWholePeriods)
{
    for (const char* temperament : {"just", "equal"}) {
        ASSERT_EQ(Run("--a4 442 --temperament " + std::string(temperament) + " --out '" + dir_.string() + "'"), 0)
            << errors_;
        const StringTuning tuning(442.0, std::string(temperament) == "just" ? Temperament::Just : Temperament::Equal);
        // The run passes no --seconds, so the default settings describe the files.
        const ToneSettings settings;
        for (std::size_t i = 0; i < 4; ++i) {
            const fs::path path = dir_ / kToneFiles[i];
            SoundFile file;
            ASSERT_FALSE(file.Open(String(path.string())));
            const SamplerChunk chunk = SamplerChunk::Read(file);
            const double hz = tuning.Strings()[i].frequency;
            EXPECT_NEAR(chunk.pitch / hz, 1.0, 1e-11) << path;
            ASSERT_TRUE(chunk.hasLoop) << path;
            EXPECT_GE(chunk.loopStart, settings.attackSeconds * 48000) << path;
            EXPECT_LT(chunk.loopEnd, (settings.seconds - settings.releaseSeconds) * 48000) << path;
            // loopEnd is the last frame inside the loop, hence the + 1. For the just A at 442 Hz,
            // 221 periods take exactly 24000 frames, and 24000 × 442 / 48000 gives 221 again.
            const double periods = static_cast<double>(chunk.loopEnd - chunk.loopStart + 1) * hz / 48000.0;
            EXPECT_NEAR(periods, std::round(periods), 1e-3) << path;
            const vtest::WavFile wav = vtest::WavFile::Read(path);
            const std::size_t length = chunk.loopEnd - chunk.loopStart + 1;
            double worst = 0;
            // Reads up to one loop length past loopEnd. SteadyLoop keeps a loop to 4 s at most, so
            // two of them in a row fit in the ten-second tone.
            for (std::size_t n = chunk.loopStart; n <= chunk.loopEnd; ++n)
                worst = std::max(worst, std::abs(static_cast<double>(wav.samples[n + length] - wav.samples[n])));
            // The unit is one step of a 16-bit sample, 1/32768: one step is allowed for just
            // tuning and sixteen for equal.
            EXPECT_LE(worst, (std::string(temperament) == "just" ? 1.0 : 16.0) / 32768) << path;
        }
    }
}

TEST_F(ToneGenProgramTest, RejectsABadA4WithoutWritingAnything)
{
    EXPECT_NE(Run("--a4 300 --out '" + dir_.string() + "'"), 0);
    EXPECT_NE(errors_.find("--a4 must be between 392 and 466 Hz"), std::string::npos) << errors_;
    EXPECT_FALSE(fs::exists(dir_ / "g.wav"));
    // With no arguments at all, the missing --out is what gets reported.
    EXPECT_NE(Run(""), 0);
    EXPECT_NE(errors_.find("--out DIR is required"), std::string::npos) << errors_;
    EXPECT_EQ(Run("--help"), 0);
}

TEST_F(ToneGenProgramTest, FailsWhenTheDirectoryCannotBeMade)
{
    // A plain file stands where a parent directory is needed, so "file/sub" cannot be created,
    // whatever rights the user running the test has.
    std::ofstream(dir_ / "file") << "x";
    EXPECT_EQ(Run("--out '" + (dir_ / "file" / "sub").string() + "'"), 1);
    EXPECT_NE(errors_.find("tonegen: "), std::string::npos);
}
