#include "AudioFixture.h"
#include "media/TMediaPlayer.h"

#include <fstream>
#include <memory>
#include <optional>

using audio_test::AudioFixture;
using audio_test::RunAllTimers;

namespace {

enum class Act {
    PressA, // the button handler: Close, FileName = a, Open, Play
    PressB,
    PressMissing,
    PressText, // a file named .wav that holds text
    Play,
    Close,
    Pull300ms, // the output plays on for a while
    PullToEnd,
    Destroy,
    RefuseOutput, // the output cannot be opened any more
    RefuseWithoutReason, // ... and the library gave no reason
    RefuseStart, // the output opens but will not play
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

    auto press = [&](const std::filesystem::path& file) {
        try {
            player->Close();
            player->FileName = String(file.string());
            player->Open();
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
            sink.Pull(14400);
            break;
        case Act::PullToEnd:
            sink.Pull(60000);
            RunAllTimers();
            break;
        case Act::Destroy:
            player.reset();
            break;
        case Act::RefuseOutput:
            sink.refuseAcquire
                = AudioError::FromLibrary(AudioError::Kind::NoOutput, "pa_context_connect", "Access denied");
            break;
        case Act::RefuseWithoutReason:
            sink.refuseAcquire = AudioError::FromLibrary(AudioError::Kind::NoOutput, "SDL_OpenAudioDevice", "");
            break;
        case Act::RefuseStart:
            sink.refuseStart = AudioError(AudioError::Kind::NoOutput);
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
    const SoundBuffer* tone = sink.Sounding();
    const std::vector<float> heard = sink.Pull(2 * VoiceMixer::kFadeFrames);
    if (s.sounding == 0) {
        EXPECT_EQ(tone, nullptr);
        for (std::size_t i = VoiceMixer::kFadeFrames; i < heard.size(); ++i)
            ASSERT_EQ(heard[i], 0.0f) << "frame " << i;
        return;
    }
    ASSERT_NE(tone, nullptr);
    EXPECT_EQ(tone->size(), s.sounding == 'A' ? 48000u : 24000u);
    EXPECT_EQ(sink.starts.back().from, 0u);
    for (std::size_t i = VoiceMixer::kFadeFrames; i < heard.size(); ++i)
        ASSERT_EQ(heard[i], (*tone)[i] * kSampleScale) << "frame " << i;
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
    {.name = "OutputThatWillNotPlayIsNotRaised", .acts = {Act::RefuseStart, Act::PressA}, .open = true},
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
    EXPECT_EQ(sink.acquires, 0);
}

// An output that stopped consuming sound leaves the tone where it was heard last; it is not at
// its end, so Play goes on from there rather than from the start.
TEST_F(PlayerTest, PlayAfterALostOutputGoesOnFromWhereItStopped)
{
    TMediaPlayer player(nullptr);
    player.FileName = String(WriteTone("a1.wav", 440.0, 0.5).string());
    player.Open();
    player.Play();
    sink.Pull(4800);
    sink.lost = true;
    player.Play();
    ASSERT_EQ(sink.starts.size(), 2u);
    EXPECT_EQ(sink.starts.back().from, 4800u);
    EXPECT_EQ(sink.starts.back().to, 24000u);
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
    EXPECT_TRUE(sink.starts.empty()) << "opening alone must not sound";
}

TEST_F(PlayerTest, WaveAudioDeviceTypeOpensTheWaveFile)
{
    TMediaPlayer player(nullptr);
    player.FileName = String(WriteTone("a1.wav", 440.0, 0.2).string());
    player.DeviceType = dtWaveAudio;
    player.Open();
    EXPECT_NE(player.DeviceID(), 0u);
}

} // namespace
