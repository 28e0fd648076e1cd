#include "AudioFixture.h"
#include "PitchAnalysis.h"
#include "audio/StreamRenderer.h"

#include <algorithm>
#include <map>

using audio_test::kSineStep;
using audio_test::Samples;
using audio_test::Sine;

namespace {

constexpr std::size_t kFade = VoiceMixer::kFadeFrames;
constexpr std::size_t kQueued = 48000; // 1 s, as the sound-server output keeps queued

// A sound server as the output sees it: a buffer addressed by stream frame, written at any
// index, and a consumer that plays from its read index on. A write replaces only the frames it
// covers. Frames never written, or written only after the consumer passed them, are heard as
// silence.
class FakeServer {
public:
    explicit FakeServer(StreamRenderer& renderer)
        : renderer_(renderer)
    {
        renderer_.Reset();
    }

    // The server asks for as much as keeps `kQueued` frames ahead of its read index; the output
    // writes as much of it as the tone's writer has finished.
    void Refill()
    {
        const std::uint64_t wanted = read_ + kQueued;
        if (renderer_.WriteIndex() < wanted)
            Write(static_cast<std::size_t>(wanted - renderer_.WriteIndex()));
    }

    // What the output does on a start or a cut: go back to `at`, change the voice, and write from
    // there over everything queued, to a full queue at least, with silence where the tone is not
    // written yet.
    template <typename Change> void Rewrite(std::uint64_t at, Change change)
    {
        renderer_.RewindTo(at);
        change();
        const std::uint64_t end = renderer_.WriteIndex() + renderer_.FramesToRewrite(read_ + kQueued);
        Write(static_cast<std::size_t>(end - renderer_.WriteIndex()));
        for (std::uint64_t i = std::max(renderer_.WriteIndex(), read_); i < end; ++i)
            buffer_[i] = 0.0f;
    }

    void Play(std::size_t frames)
    {
        for (std::size_t i = 0; i < frames; ++i, ++read_) {
            const auto it = buffer_.find(read_);
            heard.push_back(it == buffer_.end() ? 0.0f : it->second);
            buffer_.erase(buffer_.begin(), buffer_.upper_bound(read_));
        }
    }

    std::uint64_t ReadIndex() const { return read_; }
    std::vector<float> heard;

private:
    void Write(std::size_t frames)
    {
        frames = renderer_.Renderable(frames);
        std::vector<float> block(frames);
        const std::uint64_t at = renderer_.WriteIndex();
        renderer_.Render(block.data(), frames);
        for (std::size_t i = 0; i < frames; ++i) {
            if (at + i >= read_)
                buffer_[at + i] = block[i];
        }
    }

    StreamRenderer& renderer_;
    std::map<std::uint64_t, float> buffer_;
    std::uint64_t read_ = 0;
};

class StreamRendererTest : public ::testing::Test {
protected:
    StreamRenderer renderer;
    FakeServer server{renderer};
    const SoundBuffer a4 = Samples(Sine(440.0, 48000, 2.0, 0.9));
    const SoundBuffer e5 = Samples(Sine(660.0, 48000, 2.0, 0.5));
};

// A consumer that takes a long time between refills (a late wake-up of the program) still
// finds sound queued: nothing but the tone is heard, without a single silent frame.
TEST_F(StreamRendererTest, LateRefillsLeaveNoGapInsideTheTone)
{
    renderer.Start(a4.data(), 0, a4.size(), 1);
    server.Refill();
    for (const std::size_t late : {480u, 9000u, 11000u, 2000u, 11999u}) {
        server.Play(late);
        server.Refill();
    }
    const auto zero = std::find(server.heard.begin(), server.heard.end(), 0.0f);
    const auto firstZero = static_cast<std::size_t>(zero - server.heard.begin());
    // The sine's own first sample is 0.
    EXPECT_TRUE(zero == server.heard.begin() || zero == server.heard.end()) << "silence at frame " << firstZero;
    for (std::size_t i = 1; i < server.heard.size(); ++i)
        ASSERT_FLOAT_EQ(server.heard[i], a4[i] / 32768.0f) << "frame " << i;
}

// A tone still being tuned when it starts: only its first part is written, the rest comes a
// little at a time, and the server is refilled now and then. The queue never holds a hole
// where the tone was not written yet, nor the old tone past the start, however the writer and
// the refills fall.
TEST_F(StreamRendererTest, AToneStillBeingWrittenIsQueuedWithoutAHole)
{
    struct Case {
        const char* what;
        std::size_t first;     // frames written when the tone starts
        std::size_t step;      // frames the writer adds between refills
        std::size_t played;    // frames the server plays between refills
    };
    for (const Case c : {Case{"a writer far faster than the sound", 14400, 9600, 480},
                         Case{"a writer only just ahead", 4800, 600, 480},
                         Case{"refills late, writer slow", 14400, 4800, 4000}}) {
        SCOPED_TRACE(c.what);
        StreamRenderer fresh;
        FakeServer output(fresh);
        fresh.Start(e5.data(), 0, e5.size(), 1);
        output.Refill();
        output.Play(2000);
        output.Refill();
        std::atomic<std::size_t> ready{c.first};
        const std::uint64_t at = output.ReadIndex() + 192;
        output.Rewrite(at, [&] { fresh.Start(a4.data(), 0, a4.size(), 2, {.ready = &ready}); });
        while (output.heard.size() < at + 60000) {
            output.Play(c.played);
            ready = std::min(a4.size(), ready + c.step);
            output.Refill();
        }
        for (std::size_t i = at + kFade; i < at + 60000; ++i)
            ASSERT_FLOAT_EQ(output.heard[i], a4[i - at] / 32768.0f) << "frame " << i;
    }
}

// When the refills stall past the part of the new tone that is written, the listener hears
// silence there until they come back, never the old tone queued before the start.
TEST_F(StreamRendererTest, AStallPastTheWrittenPartLeavesSilenceNotTheOldTone)
{
    renderer.Start(e5.data(), 0, e5.size(), 1);
    server.Refill();
    server.Play(2000);
    server.Refill();
    std::atomic<std::size_t> ready{4800};
    const std::uint64_t at = server.ReadIndex() + 192;
    server.Rewrite(at, [&] { renderer.Start(a4.data(), 0, a4.size(), 2, {.ready = &ready}); });
    server.Play(20000);
    for (std::size_t i = at + kFade; i < server.heard.size(); ++i) {
        const float expected = i < at + 4800 ? a4[i - at] / 32768.0f : 0.0f;
        ASSERT_FLOAT_EQ(server.heard[i], expected) << "frame " << i;
    }
}

// A cut rewrites the queue from near the read index: the fade starts from the very frame the
// listener would have heard next, so the tone neither jumps in phase nor repeats, and the
// cut is silent within the fade however much had been rendered ahead.
TEST_F(StreamRendererTest, CutFadesFromTheFrameBeingHeardNotFromWhereRenderingHadGot)
{
    renderer.Start(a4.data(), 0, a4.size(), 1);
    server.Refill();
    server.Play(5000);
    server.Refill();
    ASSERT_GT(renderer.WriteIndex(), server.ReadIndex() + 10000) << "the renderer should be far ahead";
    const std::uint64_t cut = server.ReadIndex() + 192;
    server.Rewrite(cut, [&] { renderer.Stop(); });
    server.Play(3000);

    for (std::size_t i = 1; i < cut; ++i)
        ASSERT_FLOAT_EQ(server.heard[i], a4[i] / 32768.0f) << "frame " << i;
    for (std::size_t i = cut + kFade; i < server.heard.size(); ++i)
        ASSERT_EQ(server.heard[i], 0.0f) << "frame " << i;
    EXPECT_LE(vtest::LargestJump(server.heard).size, kSineStep * 1.01);
    const auto at = renderer.StateOf(1, cut + kFade);
    EXPECT_FALSE(at.playing);
    EXPECT_EQ(at.position, cut);
}

// A cut, and a start of another tone, rewrite everything the server holds past them: when the
// refills then stall for longer than the whole queue, nothing of the old tone comes back after
// its fade, and the new tone plays on without a gap.
TEST_F(StreamRendererTest, ARewriteLeavesNothingOfTheOldToneQueuedThroughAStall)
{
    for (const bool start : {false, true}) {
        SCOPED_TRACE(start ? "start of another tone" : "cut");
        StreamRenderer fresh;
        FakeServer stalled(fresh);
        fresh.Start(a4.data(), 0, a4.size(), 1);
        stalled.Refill();
        stalled.Play(3000);
        stalled.Refill();
        const std::uint64_t at = stalled.ReadIndex() + 192;
        stalled.Rewrite(at, [&] {
            if (start)
                fresh.Start(e5.data(), 0, e5.size(), 2);
            else
                fresh.Stop();
        });
        stalled.Play(kQueued);
        for (std::size_t i = at + kFade; i < stalled.heard.size(); ++i) {
            const float expected = start ? e5[i - at] / 32768.0f : 0.0f;
            ASSERT_FLOAT_EQ(stalled.heard[i], expected) << "frame " << i;
        }
    }
}

// Rewrites that land inside an earlier fade, and one whose estimate of the read index went
// back before the last rewrite: the earlier cut stands, the fade goes on under the new tone,
// and nothing ever jumps.
TEST_F(StreamRendererTest, RewritesDuringAFadeKeepItGoingAndNeverUndoAnEarlierCut)
{
    renderer.Start(a4.data(), 0, a4.size(), 1);
    server.Refill();
    server.Play(3000);
    const std::uint64_t stop = server.ReadIndex() + 100;
    server.Rewrite(stop, [&] { renderer.Stop(); });
    server.Play(150);
    // Still inside the fade, and asked to go back before the stop.
    const std::uint64_t returned = renderer.RewindTo(stop - 50);
    EXPECT_EQ(returned, stop) << "a rewrite may not reach back before the last cut";
    server.Rewrite(stop + 120, [&] { renderer.Start(e5.data(), 0, e5.size(), 2); });
    server.Play(4000);

    EXPECT_LE(vtest::LargestJump(server.heard).size,
              (kSineStep + 0.5 * 2.0 * std::numbers::pi * 660.0 / 48000.0) * 1.01);
    // After the fade only the new tone is heard, from its first sample at the rewrite.
    for (std::size_t i = stop + kFade; i < server.heard.size(); ++i)
        ASSERT_FLOAT_EQ(server.heard[i], e5[i - stop - 120] / 32768.0f) << "frame " << i;
}

// The state reported for a voice follows the frame being heard, not the rendering ahead.
TEST_F(StreamRendererTest, VoiceStateFollowsTheHeardFrame)
{
    const SoundBuffer shortTone = Samples(Sine(440.0, 48000, 0.1, 0.9)); // 4800 frames
    server.Refill();
    server.Play(1000);
    const std::uint64_t start = server.ReadIndex() + 200;
    server.Rewrite(start, [&] { renderer.Start(shortTone.data(), 100, shortTone.size(), 7); });

    struct Case {
        std::uint64_t heard;
        bool playing;
        std::size_t position;
        std::size_t left;
    };
    const Case cases[] = {
        {start - 150, true, 100, 4700}, // not yet reached: at its first frame, all to play
        {start, true, 100, 4700},       {start + 1234, true, 1334, 3466},
        {start + 4699, true, 4799, 1},  {start + 4700, false, 4800, 0}, // played to its end
        {start + 9000, false, 4800, 0},
    };
    for (const Case& c : cases) {
        const auto at = renderer.StateOf(7, c.heard);
        EXPECT_TRUE(at.current) << c.heard;
        EXPECT_EQ(at.playing, c.playing) << c.heard;
        EXPECT_EQ(at.position, c.position) << c.heard;
        EXPECT_EQ(at.framesLeft, c.left) << c.heard;
    }
    EXPECT_FALSE(renderer.StateOf(7, start + 4700).audible) << "nothing was cut, so nothing sounds after the end";
    EXPECT_TRUE(renderer.StateOf(7, start - 150).audible);
    EXPECT_FALSE(renderer.StateOf(6, start).current);

    server.Rewrite(start + 2000, [&] { renderer.Start(a4.data(), 0, a4.size(), 8); });
    EXPECT_FALSE(renderer.StateOf(7, start + 1000).current) << "another voice has taken the output";
}

// A consumer that ran past everything written (the program fell far behind): the voice keeps
// time with the stream rather than resuming where it was left.
TEST_F(StreamRendererTest, RewindPastTheWrittenEndKeepsTheVoiceInTime)
{
    renderer.Start(a4.data(), 0, a4.size(), 1);
    std::vector<float> block(1000);
    renderer.Render(block.data(), block.size());
    EXPECT_EQ(renderer.RewindTo(3000), 3000u);
    EXPECT_EQ(renderer.StateOf(1, 3000).position, 3000u);
    renderer.Render(block.data(), 1);
    EXPECT_FLOAT_EQ(block[0], a4[3000] / 32768.0f);
}

// A rewrite cannot reach further back than the remembered history; it goes to the oldest
// point it still knows.
TEST_F(StreamRendererTest, RewindIsBoundedByTheHistory)
{
    renderer.Start(a4.data(), 0, a4.size(), 1);
    const std::size_t history = StreamRenderer::kHistoryBlocks * StreamRenderer::kBlockFrames;
    std::vector<float> block(history + 5000);
    renderer.Render(block.data(), block.size());
    const std::uint64_t reached = renderer.RewindTo(0);
    EXPECT_GT(reached, 0u);
    EXPECT_GE(reached + history, block.size());
    renderer.Render(block.data(), 1);
    EXPECT_FLOAT_EQ(block[0], a4[reached] / 32768.0f) << "the state at the oldest mark is the one restored";
}

// A held voice, seen from the frame being heard, is still playing, at its place in the loop however
// many times it has gone round; a rewind into it renders the same frames again.
TEST_F(StreamRendererTest, AHeldVoiceIsFollowedRoundItsLoop)
{
    const std::size_t loopFrom = 5000;
    const std::size_t end = 6000;
    renderer.Start(a4.data(), 0, end, 1, {.loopFrom = loopFrom});
    std::vector<float> first(20000);
    renderer.Render(first.data(), first.size());
    for (const std::uint64_t index :
         {std::uint64_t{4000}, std::uint64_t{6000}, std::uint64_t{6999}, std::uint64_t{19500}}) {
        const auto state = renderer.StateOf(1, index);
        EXPECT_TRUE(state.playing) << index;
        EXPECT_TRUE(state.audible) << index;
        const std::size_t expected = index < end ? index : loopFrom + (index - loopFrom) % (end - loopFrom);
        EXPECT_EQ(state.position, expected) << index;
        EXPECT_EQ(first[index], a4[expected] * kSampleScale) << index;
    }
    EXPECT_EQ(renderer.RewindTo(12345), 12345u);
    std::vector<float> again(1000);
    renderer.Render(again.data(), again.size());
    EXPECT_TRUE(std::equal(again.begin(), again.end(), first.begin() + 12345));
}

} // namespace

// The sound server is sent 16-bit samples: a tone comes out sample for sample as it was
// decoded, full scale included, and a fade is rounded, never wrapped around.
TEST_F(StreamRendererTest, SixteenBitOutputKeepsTheTonesSamplesExactly)
{
    SoundBuffer tone = a4;
    tone[100] = 32767;
    tone[101] = -32768;
    tone[102] = 1;
    tone[103] = -1;
    renderer.Start(tone.data(), 0, tone.size(), 1);
    std::vector<Sample> out(30000, 12345);
    renderer.Render(out.data(), 10000);
    std::size_t wrong = 0;
    for (std::size_t i = 0; i < 10000; ++i)
        wrong += out[i] != tone[i];
    EXPECT_EQ(wrong, 0u);

    renderer.Stop();
    renderer.Render(out.data() + 10000, 20000);
    // The fade goes down in steps no larger than the tone's own, to silence.
    for (std::size_t i = 10001; i < 10000 + kFade + 1; ++i)
        ASSERT_LE(std::abs(out[i] - out[i - 1]), kSineStep * 32768 * 1.01 + 1) << "frame " << i;
    EXPECT_TRUE(std::all_of(out.begin() + 10000 + kFade, out.end(), [](Sample s) { return s == 0; }));
}
