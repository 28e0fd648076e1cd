#include "AudioFixture.h"
#include "audio/AudioOutput.h"
#include "media/TMediaPlayer.h"

#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>

using audio_test::AudioFixture;
using audio_test::EndTurn;
using audio_test::RunAllTimers;
using namespace std::chrono_literals;

namespace {

enum class Act {
    PressA, // the button handler: Close, FileName = a, Open, Play
    PressB,
    OpenA, // Close, FileName = a, Open, and no Play yet
    PressMissing,
    PressText, // a file named .wav that holds text
    Play,
    Close,
    Pull300ms, // the output plays on for a while
    PullToEnd,
    Destroy,
    RefuseOutput, // the output cannot be opened any more
    RefuseWithoutReason, // ... and the library gave no reason
    LoseOutput, // the output goes away and cannot be opened again
    NoAutoRewind,
};

struct Scenario {
    const char* name;
    std::vector<Act> acts;
    // The message of the last exception raised, or its start where SDL's own words follow.
    const char* raised = nullptr;
    bool raisedStartsWith = false;
    bool open = false;
    // Which tone the output plays from its first sample at the end ('A', 'B'), or 0 for silence.
    char sounding = 0;
};

class PlayerScenarios : public AudioFixture, public ::testing::WithParamInterface<Scenario> { };

TEST_P(PlayerScenarios, EndsInTheExpectedState)
{
    const Scenario& s = GetParam();
    const auto a = WriteTone("a1.wav", 440.0, 1.0);
    const auto b = WriteTone("e2.wav", 660.0, 0.5);
    const auto text = dir / "d1.wav";
    std::ofstream(text) << "G D A E\n";
    auto player = std::make_unique<TMediaPlayer>(nullptr);
    std::optional<String> raised;

    // The button handler without its Play, and with it.
    auto open = [&](const std::filesystem::path& file) {
        player->Close();
        player->FileName = String(file.string());
        player->Open();
    };
    auto press = [&](const std::filesystem::path& file) {
        try {
            open(file);
            player->Play();
        } catch (const EMCIDeviceError& e) {
            raised = e.Message();
        }
    };
    for (Act act : s.acts) {
        switch (act) {
        case Act::PressA:
            press(a);
            break;
        case Act::PressB:
            press(b);
            break;
        case Act::OpenA:
            open(a);
            break;
        case Act::PressMissing:
            press(dir / "missing.wav");
            break;
        case Act::PressText:
            press(text);
            break;
        case Act::Play:
            try {
                player->Play();
            } catch (const EMCIDeviceError& e) {
                raised = e.Message();
            }
            break;
        case Act::Close:
            player->Close();
            break;
        case Act::Pull300ms:
            output.Pull(14400);
            break;
        case Act::PullToEnd:
            output.Pull(60000);
            RunAllTimers();
            break;
        case Act::Destroy:
            player.reset();
            break;
        case Act::RefuseOutput:
            output.lost = true;
            output.refuseOpen
                = AudioError::FromLibrary(AudioError::Kind::NoOutput, "pa_context_connect", "Access denied");
            break;
        case Act::RefuseWithoutReason:
            output.lost = true;
            output.refuseOpen = AudioError::FromLibrary(AudioError::Kind::NoOutput, "SDL_OpenAudioDevice", "");
            break;
        case Act::LoseOutput:
            output.Pull(4800);
            output.lost = true;
            output.refuseOpen = AudioError(AudioError::Kind::NoOutput);
            break;
        case Act::NoAutoRewind:
            player->AutoRewind = false;
            break;
        }
    }

    if (!s.raised)
        EXPECT_EQ(raised, std::nullopt);
    else if (s.raisedStartsWith)
        EXPECT_EQ(raised.value_or(String()).SubString(0, String(s.raised).Length()), String(s.raised));
    else
        EXPECT_EQ(raised, std::optional<String>(s.raised));
    if (player) {
        EXPECT_EQ(player->DeviceID() != 0, s.open);
    }

    // Whatever was cut off fades out within kFadeFrames; after that only the new tone,
    // from its very first sample, or silence may be heard.
    EndTurn();
    const FakeOutput::StartCall* tone = output.Sounding();
    const std::vector<float> heard = output.Pull(2 * VoiceMixer::kFadeFrames);
    if (s.sounding == 0) {
        EXPECT_EQ(tone, nullptr);
        for (std::size_t i = VoiceMixer::kFadeFrames; i < heard.size(); ++i)
            ASSERT_EQ(heard[i], 0.0f) << "frame " << i;
        return;
    }
    ASSERT_NE(tone, nullptr);
    EXPECT_EQ(tone->to, s.sounding == 'A' ? 48000u : 24000u);
    EXPECT_EQ(tone->from, 0u);
    for (std::size_t i = VoiceMixer::kFadeFrames; i < heard.size(); ++i)
        ASSERT_EQ(heard[i], tone->samples[i] * kSampleScale) << "frame " << i;
}

const Scenario kScenarios[] = {
    {.name = "PressPlaysFromTheStart", .acts = {Act::PressA}, .open = true, .sounding = 'A'},
    {.name = "PressAgainRestarts", .acts = {Act::PressA, Act::Pull300ms, Act::PressA}, .open = true, .sounding = 'A'},
    {.name = "OtherFileCutsTheFirstOff",
     .acts = {Act::PressA, Act::Pull300ms, Act::PressB},
     .open = true,
     .sounding = 'B'},
    {.name = "MissingFileRaisesAndLeavesSilence",
     .acts = {Act::PressA, Act::Pull300ms, Act::PressMissing},
     // Followed by the system's own words, which differ between systems.
     .raised = "Cannot find the sound file: ",
     .raisedStartsWith = true},
    {.name = "TextFileIsNotAWaveFile",
     .acts = {Act::PressA, Act::Pull300ms, Act::PressText},
     .raised = "The file is not a WAV file: ",
     .raisedStartsWith = true},
    {.name = "PlayWithNothingOpen", .acts = {Act::Play}, .raised = "No MCI device open"},
    {.name = "PlayAfterCloseRaises", .acts = {Act::PressA, Act::Close, Act::Play}, .raised = "No MCI device open"},
    {.name = "OutputRefusesToOpen",
     .acts = {Act::PressA, Act::Pull300ms, Act::RefuseOutput, Act::PressB},
     .raised = "No sound output is available: pa_context_connect: Access denied"},
    {.name = "OutputRefusesWithoutAReason",
     .acts = {Act::PressA, Act::RefuseWithoutReason, Act::PressA},
     .raised = "No sound output is available: SDL_OpenAudioDevice: Unknown error code"},
    {.name = "OutputLostBeforePlayIsNotRaised", .acts = {Act::OpenA, Act::LoseOutput, Act::Play}, .open = true},
    {.name = "CloseStopsAtOnce", .acts = {Act::PressA, Act::Pull300ms, Act::Close}},
    {.name = "DestructorStopsTheTone", .acts = {Act::PressA, Act::Pull300ms, Act::Destroy}},
    {.name = "AutoRewindAtTheEnd", .acts = {Act::PressA, Act::PullToEnd, Act::Play}, .open = true, .sounding = 'A'},
    {.name = "WithoutAutoRewindTheEndStaysSilent",
     .acts = {Act::PressA, Act::NoAutoRewind, Act::PullToEnd, Act::Play},
     .open = true},
    {.name = "ToneRunsOutAndStaysOpen", .acts = {Act::PressB, Act::PullToEnd}, .open = true},
};

INSTANTIATE_TEST_SUITE_P(Press, PlayerScenarios, ::testing::ValuesIn(kScenarios),
                         [](const auto& info) { return std::string(info.param.name); });

class PlayerTest : public AudioFixture { };

// A file that cannot play is refused before the output is woken for it.
TEST_F(PlayerTest, FileThatCannotPlayLeavesTheOutputAsleep)
{
    TMediaPlayer player(nullptr);
    std::ofstream(dir / "a1.wav") << "G D A E\n";
    for (const auto& file : {dir / "a1.wav", dir / "missing.wav"}) {
        player.FileName = String(file.string());
        EXPECT_THROW(player.Open(), EMCIDeviceError) << file;
        EXPECT_EQ(player.DeviceID(), 0u);
    }
    EXPECT_EQ(output.calls.opens, 0);
}

// An output that stopped consuming sound leaves the tone where it was heard last; it is not at
// its end, so Play goes on from there rather than from the start.
TEST_F(PlayerTest, PlayAfterALostOutputGoesOnFromWhereItStopped)
{
    TMediaPlayer player(nullptr);
    player.FileName = String(WriteTone("a1.wav", 440.0, 0.5).string());
    player.Open();
    player.Play();
    output.Pull(4800);
    output.lost = true;
    player.Play();
    ASSERT_EQ(output.starts.size(), 2u);
    EXPECT_EQ(output.starts.back().from, 4800u);
    EXPECT_EQ(output.starts.back().to, 24000u);
}

TEST_F(PlayerTest, LoadedOpensOnlyWithAutoOpen)
{
    const String file(WriteTone("a1.wav", 440.0, 0.2).string());
    TMediaPlayer manual(nullptr);
    manual.FileName = file;
    manual.Loaded();
    EXPECT_EQ(manual.DeviceID(), 0u);

    TMediaPlayer automatic(nullptr);
    automatic.FileName = file;
    automatic.AutoOpen = true;
    automatic.Loaded();
    EXPECT_NE(automatic.DeviceID(), 0u);
    EXPECT_TRUE(output.starts.empty()) << "opening alone must not sound";
}

TEST_F(PlayerTest, WaveAudioDeviceTypeOpensTheWaveFile)
{
    TMediaPlayer player(nullptr);
    player.FileName = String(WriteTone("a1.wav", 440.0, 0.2).string());
    player.DeviceType = dtWaveAudio;
    player.Open();
    EXPECT_NE(player.DeviceID(), 0u);
}

// The form's press handler; false when it raised.
bool Press(TMediaPlayer& player, const std::filesystem::path& file)
{
    try {
        player.Close();
        player.FileName = String(file.string());
        player.Open();
        player.Play();
        return true;
    } catch (const EMCIDeviceError&) {
        return false;
    }
}

using PressStepTest = AudioFixture;

// A press while a tone sounds is one step for the output: the new tone's Start, which fades the
// old one out in the same rewrite. The Close before it is folded in, and the main loop's lock is
// taken only to see that the server is still there (on Open and on Play) and for the Start.
TEST_F(PressStepTest, APressWhileAToneSoundsIsOneStartAndNoStop)
{
    const auto a = WriteTone("a1.wav", 440.0, 1.0);
    const auto e = WriteTone("e2.wav", 660.0, 1.0);
    TMediaPlayer player(nullptr);
    ASSERT_TRUE(Press(player, a));
    EndTurn();
    output.Pull(4800);
    for (const auto& file : {e, a, a}) {
        output.calls = {};
        ASSERT_TRUE(Press(player, file));
        EndTurn();
        const auto& c = output.calls;
        EXPECT_EQ(c.starts, 1) << file;
        EXPECT_EQ(c.stops, 0) << file;
        EXPECT_EQ(c.Locks(), 3) << "lost " << c.lost << ", states " << c.states << ", current voices " << c.currents;
        EXPECT_EQ(LoopTimers::Pending(), 1u) << "only the release deadline is left";
        // The new tone from its first frame, after the old one's fade.
        const std::vector<float> heard = output.Pull(VoiceMixer::kFadeFrames + 100);
        EXPECT_FLOAT_EQ(heard.back(), output.Started()[VoiceMixer::kFadeFrames + 99] * kSampleScale);
    }
}

// A Close that no Start follows in the same turn cuts the tone when the turn ends, with one Stop,
// whatever else the turn did: nothing more (Escape), an Open that failed, a second Close.
TEST_F(PressStepTest, ACloseAloneCutsTheToneWhenTheTurnEnds)
{
    const auto a = WriteTone("a1.wav", 440.0, 1.0);
    struct Case {
        const char* name;
        void (*rest)(TMediaPlayer&, const std::filesystem::path&);
    };
    const Case cases[] = {
        {"Close alone", [](TMediaPlayer&, const std::filesystem::path&) {}},
        {"then a missing file",
         [](TMediaPlayer& p, const std::filesystem::path& dir) { EXPECT_FALSE(Press(p, dir / "missing.wav")); }},
        {"then Close again", [](TMediaPlayer& p, const std::filesystem::path&) { p.Close(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TMediaPlayer player(nullptr);
        ASSERT_TRUE(Press(player, a));
        EndTurn();
        output.calls = {};
        player.Close();
        c.rest(player, dir);
        EXPECT_EQ(output.calls.stops, 0) << "the cut waits for the end of the turn";
        ASSERT_TRUE(LoopTimers::NextDeadline().has_value());
        EXPECT_LE(*LoopTimers::NextDeadline(), LoopTimers::Clock::now()) << "the cut is due at once";
        EndTurn();
        EXPECT_EQ(output.calls.stops, 1);
        EXPECT_EQ(output.calls.starts, 0);
        output.Pull(VoiceMixer::kFadeFrames);
        EXPECT_FALSE(output.Audible()) << "the tone still sounds after its fade";
        EXPECT_EQ(LoopTimers::Pending(), 1u) << "only the release deadline is left";
        RunAllTimers();
        EXPECT_FALSE(AudioOutput::Instance().IsOpen()) << "the output is let go after the grace";
    }
}

// A player that goes away cuts its tone at once: its turn may never end, as when the program
// exits and the window takes a while to go.
TEST_F(PressStepTest, APlayerGoingAwayCutsItsToneAtOnce)
{
    auto player = std::make_unique<TMediaPlayer>(nullptr);
    ASSERT_TRUE(Press(*player, WriteTone("a1.wav", 440.0, 1.0)));
    EndTurn();
    output.calls = {};
    player.reset();
    EXPECT_EQ(output.calls.stops, 1);
    output.Pull(VoiceMixer::kFadeFrames);
    EXPECT_FALSE(output.Audible()) << "the tone still sounds after its fade";
}

// Play on a player that plays already goes on from where the tone stands, in one step too.
TEST_F(PressStepTest, PlayAgainGoesOnFromWhereTheToneStandsInOneStep)
{
    TMediaPlayer player(nullptr);
    ASSERT_TRUE(Press(player, WriteTone("a1.wav", 440.0, 1.0)));
    const Sample* first = output.Started();
    output.Pull(4800);
    output.calls = {};
    player.Play();
    EndTurn();
    EXPECT_EQ(output.calls.starts, 1);
    EXPECT_EQ(output.calls.stops, 0);
    EXPECT_EQ(output.Started(), first + 4800);
}

} // namespace
