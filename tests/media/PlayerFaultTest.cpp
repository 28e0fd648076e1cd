#include "MediaFixture.h"
#include "media/TMediaPlayer.h"

#include <algorithm>
#include <memory>
#include <optional>

using media_test::MediaFixture;

namespace {

// Passes every command on to the real devices, but makes the next closes (and, when asked,
// every seek) fail with a driver error, as a device that has hung would.
class FaultyCommands final : public MciCommands {
public:
    MciError Open(const String& element, MciDeviceId& id) override
    {
        const MciError e = real_.Open(element, id);
        if (e == 0)
            opened.push_back(id);
        return e;
    }
    MciError Close(MciDeviceId id) override
    {
        if (closeFailures > 0) {
            --closeFailures;
            return busy;
        }
        return real_.Close(id);
    }
    MciError Play(MciDeviceId id) override { return real_.Play(id); }
    MciError SeekToStart(MciDeviceId id) override { return seekFails ? busy : real_.SeekToStart(id); }
    MciError Status(MciDeviceId id, MciStatusItem item, std::uint64_t& result) override
    {
        return real_.Status(id, item, result);
    }
    MciError GetDevCaps(MciDeviceId id, MciCapability item, bool& result) override
    {
        return real_.GetDevCaps(id, item, result);
    }

    int closeFailures = 0;
    bool seekFails = false;
    const MciError busy = MciRegisterDriverError("The wave device is busy");
    std::vector<MciDeviceId> opened;

private:
    MciDevices& real_ = MciDevices::Instance();
};

class PlayerFaultTest : public MediaFixture {
protected:
    void SetUp() override
    {
        MediaFixture::SetUp();
        MciCommands::Install(&faulty);
        a = WriteTone("a1.wav", 440.0, 1.0);
        b = WriteTone("e2.wav", 660.0, 0.5);
    }

    void TearDown() override
    {
        MciCommands::Install(nullptr);
        // A device that would not close must not outlive the fake output it plays on.
        for (MciDeviceId id : faulty.opened)
            MciDevices::Instance().Close(id);
        MediaFixture::TearDown();
    }

    // The mark handler: Close, FileName, Open, Play; returns the message raised, if any.
    std::optional<String> Press(TMediaPlayer& player, const std::filesystem::path& file)
    {
        try {
            player.Close();
            player.FileName = String(file.string());
            player.Open();
            player.Play();
        } catch (const EMCIDeviceError& e) {
            return e.Message();
        }
        return std::nullopt;
    }

    // True when, once a cut-off tone has faded, nothing more is heard.
    bool FallsSilent()
    {
        const std::vector<float> heard = sink.Pull(2 * VoiceMixer::kFadeFrames);
        return std::all_of(heard.begin() + VoiceMixer::kFadeFrames, heard.end(), [](float s) { return s == 0.0f; });
    }

    FaultyCommands faulty;
    std::filesystem::path a, b;
};

TEST_F(PlayerFaultTest, CloseThatFailsLeavesThePlayerAsItWas)
{
    TMediaPlayer player(nullptr);
    ASSERT_EQ(Press(player, a), std::nullopt);
    const MciDeviceId id = player.DeviceID();
    faulty.closeFailures = 1;
    EXPECT_NO_THROW(player.Close());
    EXPECT_EQ(player.DeviceID(), id);
    String text;
    ASSERT_TRUE(MciGetErrorString(player.Error(), text));
    EXPECT_EQ(text, String("The wave device is busy"));
    EXPECT_EQ(player.Mode(), mpPlaying);
}

struct StuckClose {
    const char* name;
    int closeFailures; // the handler's Close comes first, then the one inside Open
    bool seekFails;
    bool raises;
    char sounding; // 'A' for the old tone, 'B' for the new one, 0 for silence
};

void PrintTo(const StuckClose& c, std::ostream* out)
{
    *out << c.name;
}

class StuckCloses : public PlayerFaultTest, public ::testing::WithParamInterface<StuckClose> { };

TEST_P(StuckCloses, OpenNeverLeavesTwoDevicesOrTwoTones)
{
    const StuckClose& c = GetParam();
    TMediaPlayer player(nullptr);
    ASSERT_EQ(Press(player, a), std::nullopt);
    const MciDeviceId first = player.DeviceID();
    sink.Pull(14400);

    faulty.closeFailures = c.closeFailures;
    faulty.seekFails = c.seekFails;
    const std::optional<String> raised = Press(player, b);

    EXPECT_EQ(MciDevices::OpenCount(), 1u) << "the old device must not be left open beside the new one";
    if (c.raises) {
        EXPECT_EQ(raised, std::optional<String>("The wave device is busy"));
        EXPECT_EQ(player.DeviceID(), first) << "the player keeps the device it could not close";
        EXPECT_EQ(sink.starts.size(), 1u) << "the new tone must not start";
    } else {
        EXPECT_EQ(raised, std::nullopt);
        EXPECT_NE(player.DeviceID(), first);
    }
    const SoundBuffer* tone = sink.Sounding();
    const std::size_t expectedSize = c.sounding == 'A' ? 48000u : 24000u;
    if (c.sounding) {
        ASSERT_NE(tone, nullptr);
        EXPECT_EQ(tone->size(), expectedSize);
    } else {
        EXPECT_EQ(tone, nullptr);
        EXPECT_TRUE(FallsSilent());
    }
}

const StuckClose kStuckCloses[] = {
    {"FailsOnceThenTheNewToneSounds", 1, false, false, 'B'},
    {"KeepsFailingOpenRaisesAndTheOldToneStops", 2, false, true, 0},
    // Nothing reaches the old device any more: it plays on, but nothing is stacked on it.
    {"NeitherCloseNorSeekWorks", 2, true, true, 'A'},
};

INSTANTIATE_TEST_SUITE_P(Press, StuckCloses, ::testing::ValuesIn(kStuckCloses),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PlayerFaultTest, NextPressAfterTheDeviceRecoversPlaysAndFreesTheOldOne)
{
    TMediaPlayer player(nullptr);
    ASSERT_EQ(Press(player, a), std::nullopt);
    faulty.closeFailures = 2;
    ASSERT_NE(Press(player, b), std::nullopt);
    EXPECT_EQ(Press(player, b), std::nullopt);
    EXPECT_EQ(MciDevices::OpenCount(), 1u);
    ASSERT_NE(sink.Sounding(), nullptr);
    EXPECT_EQ(sink.Sounding()->size(), 24000u);
    EXPECT_EQ(sink.starts.back().from, 0u);
}

TEST_F(PlayerFaultTest, DestroyedPlayerWhoseDeviceWillNotCloseFallsSilent)
{
    auto player = std::make_unique<TMediaPlayer>(nullptr);
    ASSERT_EQ(Press(*player, a), std::nullopt);
    sink.Pull(14400);
    faulty.closeFailures = 1;
    player.reset();
    EXPECT_EQ(sink.Sounding(), nullptr);
    EXPECT_TRUE(FallsSilent());
}

// Failures of the output reach the program with the output's own words.
TEST_F(PlayerFaultTest, DriverTextsTravelWithTheirErrors)
{
    TMediaPlayer player(nullptr);
    sink.refuseAcquire = MciRegisterDriverError("Connection refused by the sound server");
    EXPECT_EQ(Press(player, a), std::optional<String>("Connection refused by the sound server"));
    EXPECT_EQ(player.DeviceID(), 0u);

    sink.refuseAcquire = MciErr::None;
    sink.refuseStart = MciRegisterDriverError("Stream died");
    // Another error in between must not change what the first one says.
    MciRegisterDriverError("something else");
    EXPECT_EQ(Press(player, a), std::nullopt);
    String text;
    ASSERT_TRUE(MciGetErrorString(player.Error(), text));
    EXPECT_EQ(text, String("Stream died"));
}

} // namespace
