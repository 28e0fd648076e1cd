#include "AudioFixture.h"
#include "PitchAnalysis.h"
#include "audio/WasapiStream.h"

#include <algorithm>
#include <cstring>
#include <deque>

using audio_test::kSineStep;
using audio_test::Samples;
using audio_test::Sine;

namespace {

constexpr std::size_t kFade = VoiceMixer::kFadeFrames;

// A shared-mode client as the engine runs it: a buffer of `bufferFrames`, read from the front
// while started; what the engine reads is what is heard (as floats, first channel), and an
// engine that finds the queue empty plays silence. Once `fail` is set, every call fails, as
// after the device went away.
class FakeClient final : public RenderClient {
public:
    explicit FakeClient(std::uint32_t bufferFrames = 9600, Format format = {})
        : bufferFrames_(bufferFrames)
        , format_(format)
        , bytes_(std::size_t{bufferFrames} * format.channels * 4)
    {
    }

    Format SampleFormat() const override { return format_; }
    std::uint32_t BufferFrames() const override { return bufferFrames_; }
    bool Padding(std::uint32_t& frames) override
    {
        frames = static_cast<std::uint32_t>(queue.size());
        return !fail;
    }
    bool GetBuffer(std::uint32_t frames, void*& data) override
    {
        ++writes;
        EXPECT_LE(queue.size() + frames, bufferFrames_) << "more than the buffer takes";
        data = bytes_.data();
        pending_ = frames;
        return !fail;
    }
    bool ReleaseBuffer(std::uint32_t frames) override
    {
        EXPECT_EQ(frames, pending_);
        for (std::uint32_t i = 0; i < frames; ++i) {
            const std::size_t at = std::size_t{i} * format_.channels;
            float first = 0.0f;
            for (std::uint32_t c = 0; c < format_.channels; ++c) {
                float v = 0.0f;
                if (format_.floats) {
                    std::memcpy(&v, bytes_.data() + (at + c) * 4, 4);
                } else {
                    Sample s = 0;
                    std::memcpy(&s, bytes_.data() + (at + c) * 2, 2);
                    v = s * kSampleScale;
                }
                if (c == 0)
                    first = v;
                EXPECT_EQ(v, first) << "every channel carries the same sound";
            }
            queue.push_back(first);
        }
        return !fail;
    }
    bool Start() override
    {
        ++starts;
        running = true;
        return !fail;
    }
    bool Stop() override
    {
        ++stops;
        running = false;
        return !fail;
    }
    bool Reset() override
    {
        EXPECT_FALSE(running) << "a running client cannot be reset";
        ++resets;
        queue.clear();
        return !fail;
    }

    // The engine reads `frames` frames (silence where the queue ran dry).
    void Play(std::size_t frames)
    {
        ASSERT_TRUE(running);
        for (std::size_t i = 0; i < frames; ++i) {
            if (queue.empty()) {
                heard.push_back(0.0f);
                ++underruns;
                continue;
            }
            heard.push_back(queue.front());
            queue.pop_front();
        }
    }

    std::deque<float> queue;
    std::vector<float> heard;
    bool running = false;
    bool fail = false;
    int writes = 0, resets = 0, starts = 0, stops = 0, underruns = 0;

private:
    std::uint32_t bufferFrames_;
    Format format_;
    std::vector<unsigned char> bytes_;
    std::uint32_t pending_ = 0;
};

class WasapiStreamTest : public ::testing::Test {
protected:
    // The engine reads a 10 ms period and the render thread refills after each.
    void PlayPeriods(FakeClient& on, int periods)
    {
        for (int i = 0; i < periods; ++i) {
            on.Play(480);
            stream.Refill();
        }
    }

    WasapiStream stream;
    FakeClient client;
    const SoundBuffer a4 = Samples(Sine(440.0, 48000, 2.0, 0.9));
    const SoundBuffer e5 = Samples(Sine(660.0, 48000, 2.0, 0.5));
};

// Late wake-ups of the render thread, up to nearly the whole buffer, never leave the engine
// without frames: the tone is heard whole, sample for sample, in every format the engine may
// ask for.
TEST_F(WasapiStreamTest, LateRefillsLeaveNoGapInEveryFormat)
{
    const RenderClient::Format formats[] = {{1, false}, {1, true}, {2, true}, {6, false}};
    for (const auto& format : formats) {
        SCOPED_TRACE(::testing::Message() << format.channels << " channels, floats " << format.floats);
        WasapiStream fresh;
        FakeClient engine(9600, format);
        ASSERT_TRUE(fresh.Attach(engine));
        fresh.Start(a4.data(), 0, a4.size(), 1, {});
        for (const std::size_t late : {480u, 9000u, 9599u, 2000u, 4800u}) {
            engine.Play(late);
            fresh.Refill();
        }
        EXPECT_EQ(engine.underruns, 0);
        // Floats carry the sample exactly; 16 bits carry it unchanged.
        for (std::size_t i = 0; i < engine.heard.size(); ++i)
            ASSERT_FLOAT_EQ(engine.heard[i], a4[i] * kSampleScale) << "frame " << i;
    }
}

// A press is one restart of the client: stopped, reset once, the whole queue written once,
// started again, and the queue is full at once.
TEST_F(WasapiStreamTest, APressStopsResetsAndWritesOnce)
{
    ASSERT_TRUE(stream.Attach(client));
    stream.Start(a4.data(), 0, a4.size(), 1, {});
    PlayPeriods(client, 7);
    for (const bool cut : {false, true}) {
        client.writes = client.resets = client.starts = client.stops = 0;
        if (cut)
            EXPECT_TRUE(stream.Stop(2));
        else
            stream.Start(e5.data(), 0, e5.size(), 2, {});
        EXPECT_EQ(client.stops, 1);
        EXPECT_EQ(client.resets, 1);
        EXPECT_EQ(client.writes, 1);
        EXPECT_EQ(client.starts, 1);
        EXPECT_EQ(client.queue.size(), client.BufferFrames());
        EXPECT_TRUE(client.running);
    }
    client.writes = client.resets = 0;
    EXPECT_FALSE(stream.Stop(1)) << "a voice no longer current is not cut again";
    EXPECT_EQ(client.writes + client.resets, 0);
}

// On a press the engine's whole queue of the old tone is thrown away: what is queued then is
// the old tone's fade, from the very frame that follows the last one read, and after it only
// the new tone from its first sample, or silence after a cut.
TEST_F(WasapiStreamTest, APressLeavesNothingOfTheOldToneQueued)
{
    for (const bool cut : {false, true}) {
        SCOPED_TRACE(cut ? "cut" : "new tone");
        WasapiStream fresh;
        FakeClient engine;
        ASSERT_TRUE(fresh.Attach(engine));
        fresh.Start(a4.data(), 0, a4.size(), 1, {});
        for (int i = 0; i < 9; ++i) {
            engine.Play(480);
            fresh.Refill();
        }
        engine.Play(123);
        const std::size_t pressed = engine.heard.size();
        if (cut)
            fresh.Stop(1);
        else
            fresh.Start(e5.data(), 0, e5.size(), 2, {});
        engine.Play(engine.queue.size());

        for (std::size_t i = pressed + kFade; i < engine.heard.size(); ++i) {
            const float expected = cut ? 0.0f : e5[i - pressed] * kSampleScale;
            ASSERT_FLOAT_EQ(engine.heard[i], expected) << "frame " << i;
        }
        // The fade goes on from the frame after the last one heard: no jump, no repeat.
        const double newStep = cut ? 0.0 : 0.5 * 2.0 * std::numbers::pi * 660.0 / 48000.0;
        EXPECT_LE(vtest::LargestJump(engine.heard).size, (kSineStep + newStep) * 1.01);
        EXPECT_EQ(engine.underruns, 0);
    }
}

// A tone still being tuned is queued only as far as it is written, and the refills queue the
// rest as it comes: the engine never reads a hole where the tone was not written yet.
TEST_F(WasapiStreamTest, AToneStillBeingWrittenIsQueuedAsItComes)
{
    ASSERT_TRUE(stream.Attach(client));
    std::atomic<std::size_t> ready{2400};
    stream.Start(a4.data(), 0, a4.size(), 1, {.ready = &ready});
    EXPECT_EQ(client.queue.size(), 2400u);
    for (int i = 0; i < 150; ++i) {
        client.Play(480);
        ready = std::min(a4.size(), ready + 960);
        stream.Refill();
    }
    EXPECT_EQ(client.underruns, 0);
    for (std::size_t i = 0; i < client.heard.size(); ++i)
        ASSERT_FLOAT_EQ(client.heard[i], a4[i] * kSampleScale) << "frame " << i;
}

// The state of a voice follows the frame the engine reads, not the queue written ahead.
TEST_F(WasapiStreamTest, VoiceStateFollowsTheEngine)
{
    ASSERT_TRUE(stream.Attach(client));
    const SoundBuffer shortTone = Samples(Sine(440.0, 48000, 0.5, 0.9)); // 24000 frames
    stream.Start(shortTone.data(), 0, shortTone.size(), 3, {});
    EXPECT_EQ(stream.StateOf(3).position, 0u);
    PlayPeriods(client, 10);
    auto at = stream.StateOf(3);
    EXPECT_TRUE(at.current);
    EXPECT_TRUE(at.playing);
    EXPECT_EQ(at.position, 4800u);
    EXPECT_EQ(at.framesLeft, 24000u - 4800u);
    PlayPeriods(client, 50);
    at = stream.StateOf(3);
    EXPECT_FALSE(at.playing);
    EXPECT_FALSE(at.audible);
    EXPECT_EQ(stream.CurrentVoice(), 3u);
}

// A device that goes away in the middle of a tone: the stream says it is lost, calls the dead
// client no more, and the voices still answer, so the next press can open another output.
TEST_F(WasapiStreamTest, ADeviceLostMidToneIsReportedAndLeftAlone)
{
    ASSERT_TRUE(stream.Attach(client));
    stream.Start(a4.data(), 0, a4.size(), 1, {});
    PlayPeriods(client, 5);
    EXPECT_FALSE(stream.Lost());
    client.fail = true;
    stream.Refill();
    EXPECT_TRUE(stream.Lost());

    client.writes = client.resets = client.starts = client.stops = 0;
    stream.Refill();
    stream.Start(e5.data(), 0, e5.size(), 2, {});
    EXPECT_EQ(stream.CurrentVoice(), 2u);
    EXPECT_TRUE(stream.StateOf(2).current);
    EXPECT_TRUE(stream.Stop(2));
    stream.Detach();
    EXPECT_EQ(client.writes + client.resets + client.starts + client.stops, 0) << "a failed client is not called again";
}

// A change of the default device marks the stream lost at once, while the old device plays
// the tone on; the output that is opened next, on the new default, plays the next press from
// its start, and the old device is stopped.
TEST_F(WasapiStreamTest, ADefaultDeviceChangeMovesTheNextPressToTheNewDevice)
{
    ASSERT_TRUE(stream.Attach(client));
    stream.Start(a4.data(), 0, a4.size(), 1, {});
    PlayPeriods(client, 5);
    stream.MarkLost();
    EXPECT_TRUE(stream.Lost());
    PlayPeriods(client, 5);
    EXPECT_EQ(client.underruns, 0) << "the old device plays on until the next press";

    stream.Detach();
    EXPECT_FALSE(client.running);
    FakeClient next(4800, {2, true});
    ASSERT_TRUE(stream.Attach(next));
    EXPECT_FALSE(stream.Lost());
    stream.Start(e5.data(), 0, e5.size(), 2, {});
    next.Play(2000);
    for (std::size_t i = 0; i < next.heard.size(); ++i)
        ASSERT_FLOAT_EQ(next.heard[i], e5[i] * kSampleScale) << "frame " << i;
}

// A client that fails on its very first start cannot be attached.
TEST_F(WasapiStreamTest, AClientThatCannotStartIsNotAttached)
{
    client.fail = true;
    EXPECT_FALSE(stream.Attach(client));
    EXPECT_TRUE(stream.Lost());
    stream.Detach();
}

} // namespace
