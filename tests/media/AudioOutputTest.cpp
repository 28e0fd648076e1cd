#include "MediaFixture.h"
#include "PitchAnalysis.h"
#include "media/AudioOutput.h"
#include "media/TMediaPlayer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <thread>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using media_test::MediaFixture;
using media_test::RunLoopFor;
using namespace std::chrono_literals;

namespace {

// Runs against the real SDL output. Each test picks its SDL driver; the output is shut
// down between tests so that the choice takes effect.
class AudioOutputTest : public MediaFixture {
protected:
    void SetUp() override
    {
        MediaFixture::SetUp();
        MciDevices::SetAudioSink(nullptr);
        AudioOutput::Instance().Shutdown();
        AudioOutput::SetGrace(200ms);
    }

    void TearDown() override
    {
        AudioOutput::Instance().Shutdown();
        AudioOutput::SetGrace(AudioOutput::kDefaultGrace);
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
        ::unsetenv("PULSE_SERVER");
        MediaFixture::TearDown();
    }

    static AudioOutput& Output() { return AudioOutput::Instance(); }
};

// The disk driver writes what the device is given, in real time, to a file.
TEST_F(AudioOutputTest, DiskDriverHearsTheToneAtItsPitchAndIsReleasedAfterTheGrace)
{
    const auto capture = dir / "output.raw";
    ::setenv("SDL_AUDIODRIVER", "disk", 1);
    ::setenv("SDL_DISKAUDIOFILE", capture.c_str(), 1);
    TMediaPlayer player(nullptr);
    player.FileName = String(WriteTone("a1.wav", 440.0, 3.0).string());
    EXPECT_FALSE(Output().IsOpen()) << "nothing may be opened before the first press";

    player.Close();
    player.Open();
    player.Play();
    std::this_thread::sleep_for(600ms);
    player.Close();
    EXPECT_TRUE(Output().IsOpen()) << "the output stays open for the grace";
    RunLoopFor(AudioOutput::Grace() + 150ms);
    EXPECT_FALSE(Output().IsOpen()) << "the output must be released after the grace";

    const auto bytes = vtest::ReadFileBytes(capture);
    std::vector<float> heard(bytes.size() / sizeof(float));
    std::memcpy(heard.data(), bytes.data(), heard.size() * sizeof(float));
    ASSERT_GT(heard.size(), 24000u) << "the disk driver recorded too little";
    const auto first = std::find_if(heard.begin(), heard.end(), [](float s) { return s != 0.0f; });
    ASSERT_NE(first, heard.end()) << "only silence reached the device";
    const vtest::Samples tone(&*first, static_cast<std::size_t>(heard.end() - first));
    const vtest::Samples steady = vtest::Slice(tone, 48000, 0.05, 0.45);
    EXPECT_NEAR(vtest::Peak(steady), 0.5, 0.01);
    EXPECT_NEAR(vtest::CentsBetween(vtest::EstimateFrequency(steady, 48000), 440.0), 0.0, 0.5);
    // After Close only the short fade and then silence may follow.
    const auto lastSound = std::find_if(heard.rbegin(), heard.rend(), [](float s) { return s != 0.0f; });
    const vtest::Samples played(&*first, static_cast<std::size_t>(&*lastSound - &*first) + 1);
    EXPECT_LT(static_cast<double>(played.size()) / 48000.0, 1.2) << "the tone kept sounding after Close";
}

TEST_F(AudioOutputTest, PressWithinTheGraceReusesTheOpenDevice)
{
    TMediaPlayer player(nullptr);
    player.FileName = String(WriteTone("a1.wav", 440.0, 1.0).string());
    player.Open();
    player.Play();
    const std::uint64_t opens = Output().DeviceOpens();
    for (int press = 0; press < 3; ++press) {
        player.Close();
        player.Open();
        player.Play();
        RunLoopFor(20ms);
    }
    EXPECT_EQ(Output().DeviceOpens(), opens);
    player.Close();
    RunLoopFor(AudioOutput::Grace() + 100ms);
    EXPECT_FALSE(Output().IsOpen());

    // Play alone, after the output was released, opens it again.
    player.Open();
    player.Play();
    EXPECT_EQ(player.Error(), MciErr::None);
    EXPECT_TRUE(Output().IsOpen());
    EXPECT_EQ(player.Mode(), mpPlaying);
}

TEST_F(AudioOutputTest, ToneThatRunsOutReleasesTheOutputAfterTheGrace)
{
    TMediaPlayer player(nullptr);
    player.FileName = String(WriteTone("a1.wav", 440.0, 0.3).string());
    player.Open();
    player.Play();
    RunLoopFor(500ms);
    EXPECT_EQ(player.Mode(), mpStopped);
    EXPECT_EQ(player.Position(), player.Length());
    RunLoopFor(AudioOutput::Grace());
    EXPECT_FALSE(Output().IsOpen());
    EXPECT_NE(player.DeviceID(), 0u) << "the player's device stays open; only the output is released";
}

TEST_F(AudioOutputTest, NoUsableDriverMakesOpenRaiseWithSdlsReason)
{
    ::setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    TMediaPlayer player(nullptr);
    player.FileName = String(WriteTone("a1.wav", 440.0, 0.2).string());
    try {
        player.Open();
        FAIL() << "Open succeeded without an audio driver";
    } catch (const EMCIDeviceError& e) {
        const std::string text = e.Message().ToUtf8();
        EXPECT_NE(text.find("no-such-driver"), std::string::npos) << text;
    }
    EXPECT_EQ(player.DeviceID(), 0u);
    EXPECT_FALSE(Output().IsOpen());
}

// A listening socket that accepts connections and never answers: a hung sound server.
class SilentServer {
public:
    explicit SilentServer(const std::filesystem::path& path)
    {
        fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0
            || ::listen(fd_, 4) != 0)
            ADD_FAILURE() << "cannot listen on " << path;
    }
    ~SilentServer()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    SilentServer(const SilentServer&) = delete;
    SilentServer& operator=(const SilentServer&) = delete;

private:
    int fd_ = -1;
};

// Without a sound server the first press falls back to SDL's next driver (here the dummy
// one) and plays. A server that takes the connection and never answers fails the press
// after a bounded wait instead of holding it (SDL's own driver would wait half a minute).
TEST_F(AudioOutputTest, SoundServerThatIsAbsentOrHungCostsTheFirstPressABoundedWaitAtMost)
{
    for (const bool hung : {false, true}) {
        SCOPED_TRACE(hung ? "a server that never answers" : "no server at all");
        Output().Shutdown();
        const auto socket = dir / (hung ? "hung" : "absent");
        std::optional<SilentServer> server;
        if (hung)
            server.emplace(socket);
        ::setenv("PULSE_SERVER", ("unix:" + socket.string()).c_str(), 1);
        ::setenv("SDL_AUDIODRIVER", "pulseaudio,dummy", 1);
        TMediaPlayer player(nullptr);
        player.FileName = String(WriteTone("a1.wav", 440.0, 1.0).string());
        const auto start = std::chrono::steady_clock::now();
        bool opened = true;
        try {
            player.Open();
            player.Play();
        } catch (const EMCIDeviceError& e) {
            opened = false;
            EXPECT_NE(e.Message().ToUtf8().find("does not answer"), std::string::npos) << e.Message().ToUtf8();
        }
        const auto waited = std::chrono::steady_clock::now() - start;
        EXPECT_EQ(opened, !hung);
        EXPECT_EQ(Output().IsOpen(), !hung);
        EXPECT_FALSE(Output().OnSoundServer());
        if (!hung) {
            EXPECT_EQ(player.Mode(), mpPlaying);
        }
        // Generous: the point is that a hung server cannot hold the press for good.
        EXPECT_LT(waited, 10s);
        player.Close();
    }
}

} // namespace
