#include "MediaFixture.h"
#include "media/TMediaPlayer.h"

#include <memory>
#include <optional>

using media_test::MediaFixture;
using media_test::RunAllTimers;
using media_test::RunLoopFor;

namespace {

enum class Act {
    PressA, // the button handler: Close, FileName = a, Open, Play
    PressB,
    PressMissing,
    Play,
    Close,
    Pull300ms, // the output plays on for a while
    PullToEnd,
    Destroy,
    RefuseOutput, // the output cannot be opened any more
    RefuseWithUnknownCode,
    NoAutoRewind,
};

struct Scenario {
    const char* name;
    std::vector<Act> acts;
    // The message of the last exception raised: a literal, or the text of an error code.
    const char* raisedLiteral = nullptr;
    MciError raisedCode = 0;
    bool open = false;
    // Which tone the output plays from its first sample at the end ('A', 'B'), or 0 for silence.
    char sounding = 0;
};

String TextOf(MciError code)
{
    String text;
    EXPECT_TRUE(MciGetErrorString(code, text));
    return text;
}

class PlayerScenarios : public MediaFixture, public ::testing::WithParamInterface<Scenario> { };

TEST_P(PlayerScenarios, EndsInTheExpectedState)
{
    const Scenario& s = GetParam();
    const auto a = WriteTone("a1.wav", 440.0, 1.0);
    const auto b = WriteTone("e2.wav", 660.0, 0.5);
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
            sink.refuseAcquire = MciErr::OutputUnavailable;
            break;
        case Act::RefuseWithUnknownCode:
            sink.refuseAcquire = 0x7777;
            break;
        case Act::NoAutoRewind:
            player->AutoRewind = false;
            break;
        }
    }

    if (s.raisedLiteral)
        EXPECT_EQ(raised, std::optional<String>(s.raisedLiteral));
    else if (s.raisedCode)
        EXPECT_EQ(raised, std::optional<String>(TextOf(s.raisedCode)));
    else
        EXPECT_EQ(raised, std::nullopt);
    if (player) {
        EXPECT_EQ(player->DeviceID() != 0, s.open);
    }
    EXPECT_EQ(MciDevices::OpenCount(), s.open ? 1u : 0u);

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
     .raisedCode = MciErr::FileNotFound},
    {.name = "PlayWithNothingOpen", .acts = {Act::Play}, .raisedLiteral = "No MCI device open"},
    {.name = "PlayAfterCloseRaises",
     .acts = {Act::PressA, Act::Close, Act::Play},
     .raisedLiteral = "No MCI device open"},
    {.name = "UnknownErrorCode",
     .acts = {Act::PressA, Act::RefuseWithUnknownCode, Act::PressA},
     .raisedLiteral = "Unknown error code"},
    {.name = "OutputRefusesToOpen",
     .acts = {Act::PressA, Act::Pull300ms, Act::RefuseOutput, Act::PressB},
     .raisedCode = MciErr::OutputUnavailable},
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

class PlayerTest : public MediaFixture { };

TEST_F(PlayerTest, OpenReadsLengthAndCapabilities)
{
    TMediaPlayer player(nullptr);
    player.FileName = String(WriteTone("a1.wav", 440.0, 1.5).string());
    EXPECT_EQ(player.Mode(), mpNotReady);
    EXPECT_EQ(player.Length(), 0u);
    player.Open();
    EXPECT_EQ(player.Length(), 1500u);
    EXPECT_EQ(player.Position(), 0u);
    EXPECT_EQ(player.Mode(), mpStopped);
    EXPECT_TRUE(player.Capabilities().CanPlay);
    EXPECT_FALSE(player.Capabilities().CanRecord);
    EXPECT_FALSE(player.Capabilities().CanEject);
    player.Play();
    EXPECT_EQ(player.Mode(), mpPlaying);
    sink.Pull(4800);
    EXPECT_EQ(player.Position(), 100u);
}

TEST_F(PlayerTest, LostOutputLeavesThePlayerStopped)
{
    TMediaPlayer player(nullptr);
    player.FileName = String(WriteTone("a1.wav", 440.0, 0.5).string());
    player.Open();
    player.Play();
    sink.Pull(4800);
    sink.lost = true;
    EXPECT_EQ(player.Mode(), mpStopped);
    EXPECT_EQ(player.Position(), 100u);
}

TEST_F(PlayerTest, PlayFailureIsRecordedNotRaised)
{
    TMediaPlayer player(nullptr);
    player.FileName = String(WriteTone("a1.wav", 440.0, 0.5).string());
    player.Open();
    sink.refuseStart = MciErr::OutputUnavailable;
    EXPECT_NO_THROW(player.Play());
    EXPECT_EQ(player.Error(), MciErr::OutputUnavailable);
    EXPECT_EQ(player.Mode(), mpStopped);
    EXPECT_NE(player.DeviceID(), 0u);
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
    EXPECT_EQ(player.Length(), 200u);
}

} // namespace
