#include "AudioFixture.h"
#include "PitchAnalysis.h"
#include "audio/AudioOutput.h"
#include "audio/WaveDecoder.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <thread>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using audio_test::AudioFixture;
using audio_test::RunLoopFor;
using audio_test::Succeeded;
using namespace std::chrono_literals;

namespace {

// Runs against the real SDL output. Each test picks its SDL driver; the output is shut
// down between tests so that the choice takes effect.
class AudioOutputTest : public AudioFixture {
protected:
    void SetUp() override
    {
        AudioFixture::SetUp();
        AudioProbe::UseOutput(nullptr);
        AudioOutput::Instance().Shutdown();
        AudioProbe::SetGrace(200ms);
    }

    void TearDown() override
    {
        AudioOutput::Instance().Shutdown();
        AudioProbe::SetGrace(AudioOutput::kDefaultGrace);
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
        ::unsetenv("PULSE_SERVER");
        AudioFixture::TearDown();
    }

    static AudioOutput& Output() { return AudioOutput::Instance(); }

    std::shared_ptr<const SoundBuffer> Tone(double seconds)
    {
        std::shared_ptr<const SoundBuffer> sound;
        EXPECT_TRUE(Succeeded(WaveDecoder::Load(String(WriteTone("a1.wav", 440.0, seconds).string()), sound)));
        return sound;
    }

    // What a press asks of the output: that it can play, then the tone from its start.
    static AudioError Press(const std::shared_ptr<const SoundBuffer>& sound, std::uint64_t& voice)
    {
        if (AudioError e = Output().Acquire())
            return e;
        return Output().Start(sound, 0, sound->size(), voice);
    }
};

// The disk driver writes what the device is given, in real time, to a file.
TEST_F(AudioOutputTest, DiskDriverHearsTheToneAtItsPitchAndIsReleasedAfterTheGrace)
{
    const auto capture = dir / "output.raw";
    ::setenv("SDL_AUDIODRIVER", "disk", 1);
    ::setenv("SDL_DISKAUDIOFILE", capture.c_str(), 1);
    const auto tone = Tone(3.0);
    EXPECT_FALSE(Output().IsOpen()) << "nothing may be opened before the first press";

    std::uint64_t voice = 0;
    ASSERT_TRUE(Succeeded(Press(tone, voice)));
    std::this_thread::sleep_for(600ms);
    Output().Stop(voice);
    EXPECT_TRUE(Output().IsOpen()) << "the output stays open for the grace";
    RunLoopFor(AudioProbe::Grace() + 150ms);
    EXPECT_FALSE(Output().IsOpen()) << "the output must be released after the grace";

    const auto bytes = vtest::ReadFileBytes(capture);
    std::vector<float> heard(bytes.size() / sizeof(float));
    std::memcpy(heard.data(), bytes.data(), heard.size() * sizeof(float));
    ASSERT_GT(heard.size(), 24000u) << "the disk driver recorded too little";
    const auto first = std::find_if(heard.begin(), heard.end(), [](float s) { return s != 0.0f; });
    ASSERT_NE(first, heard.end()) << "only silence reached the device";
    const vtest::Samples sounded(&*first, static_cast<std::size_t>(heard.end() - first));
    const vtest::Samples steady = vtest::Slice(sounded, 48000, 0.05, 0.45);
    EXPECT_NEAR(vtest::Peak(steady), 0.5, 0.01);
    EXPECT_NEAR(vtest::CentsBetween(vtest::EstimateFrequency(steady, 48000), 440.0), 0.0, 0.5);
    // After Close only the short fade and then silence may follow.
    const auto lastSound = std::find_if(heard.rbegin(), heard.rend(), [](float s) { return s != 0.0f; });
    const vtest::Samples played(&*first, static_cast<std::size_t>(&*lastSound - &*first) + 1);
    EXPECT_LT(static_cast<double>(played.size()) / 48000.0, 1.2) << "the tone kept sounding after Stop";
}

TEST_F(AudioOutputTest, PressWithinTheGraceReusesTheOpenDevice)
{
    const auto tone = Tone(1.0);
    std::uint64_t voice = 0;
    ASSERT_TRUE(Succeeded(Press(tone, voice)));
    const std::uint64_t opens = AudioProbe::DeviceOpens();
    for (int press = 0; press < 3; ++press) {
        Output().Stop(voice);
        ASSERT_TRUE(Succeeded(Press(tone, voice)));
        RunLoopFor(20ms);
    }
    EXPECT_EQ(AudioProbe::DeviceOpens(), opens);
    Output().Stop(voice);
    RunLoopFor(AudioProbe::Grace() + 100ms);
    EXPECT_FALSE(Output().IsOpen());

    // Start alone, after the output was released, opens it again.
    ASSERT_TRUE(Succeeded(Output().Start(tone, 0, tone->size(), voice)));
    EXPECT_TRUE(Output().IsOpen());
    EXPECT_TRUE(Output().Query(voice).playing);
}

TEST_F(AudioOutputTest, ToneThatRunsOutReleasesTheOutputAfterTheGrace)
{
    const auto tone = Tone(0.3);
    std::uint64_t voice = 0;
    ASSERT_TRUE(Succeeded(Press(tone, voice)));
    RunLoopFor(500ms);
    const VoiceState state = Output().Query(voice);
    EXPECT_TRUE(state.current);
    EXPECT_FALSE(state.playing);
    EXPECT_EQ(state.position, tone->size()) << "a tone that ran out stands at its end";
    RunLoopFor(AudioProbe::Grace());
    EXPECT_FALSE(Output().IsOpen());
    // Let go, the output still knows where the voice stopped, so Play without rewinding stays there.
    const VoiceState after = Output().Query(voice);
    EXPECT_TRUE(after.current);
    EXPECT_FALSE(after.playing);
    EXPECT_EQ(after.position, tone->size());
}

// A span that does not lie within the sound is refused before the audio thread could read past it.
TEST_F(AudioOutputTest, ASpanOutsideTheSoundIsRefused)
{
    const auto tone = Tone(0.1);
    const struct {
        std::size_t from, to;
    } spans[] = {{0, tone->size() + 1}, {100, 50}, {tone->size() + 1, tone->size() + 2}};
    for (const auto& span : spans) {
        std::uint64_t voice = 0;
        EXPECT_EQ(Output().Start(tone, span.from, span.to, voice).GetKind(), AudioError::Kind::CannotPlay)
            << span.from << ".." << span.to;
        EXPECT_FALSE(Output().Query(voice).playing);
    }
}

TEST_F(AudioOutputTest, NoUsableDriverFailsWithSdlsReason)
{
    ::setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    const AudioError error = Output().Acquire();
    ASSERT_EQ(error.GetKind(), AudioError::Kind::NoOutput);
    const std::string text = error.Text().ToUtf8();
    EXPECT_NE(text.find("no-such-driver"), std::string::npos) << text;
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
        const auto tone = Tone(1.0);
        std::uint64_t voice = 0;
        const auto start = std::chrono::steady_clock::now();
        const AudioError error = Press(tone, voice);
        const auto waited = std::chrono::steady_clock::now() - start;
        EXPECT_EQ(static_cast<bool>(error), hung);
        if (error) {
            EXPECT_NE(error.Text().ToUtf8().find("does not answer"), std::string::npos) << error.Text().ToUtf8();
        }
        EXPECT_EQ(Output().IsOpen(), !hung);
        EXPECT_FALSE(AudioProbe::OnSoundServer());
        if (!hung) {
            EXPECT_TRUE(Output().Query(voice).playing);
        }
        // Generous: the point is that a hung server cannot hold the press for good.
        EXPECT_LT(waited, 10s);
        Output().Stop(voice);
    }
}

} // namespace
