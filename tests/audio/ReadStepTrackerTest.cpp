#include "audio/ReadStepTracker.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>

namespace {

constexpr double kFramesPerUsec = kOutputRate / 1e6;
// Where a wall clock in microseconds stands these days: large enough to overflow careless
// arithmetic in frames.
constexpr double kEpochUsec = 1.8e15;
// Half the margin the output leaves after the estimate; the other half is for the rewrite to
// reach the server.
constexpr std::int64_t kSlack = kOutputRate / 500;

// A server that takes `step` frames at once, as often as real time requires, and answers a
// request for a report up to `late` microseconds after the moment asked for.
struct Server {
    std::uint64_t step;
    double late;
    const char* what;
};

class StepServer {
public:
    explicit StepServer(const Server& s)
        : s_(s)
    {
    }

    // The read index at `t`: a whole step taken at the start of each cycle.
    std::int64_t ReadAt(double t) const
    {
        const double cycle = static_cast<double>(s_.step) / kFramesPerUsec;
        return start_
            + static_cast<std::int64_t>(s_.step)
            * static_cast<std::int64_t>(std::floor((t - kEpochUsec - stall_) / cycle));
    }

    // The next report's moment: when the tracker asks for it, and a little later by a fixed
    // sequence.
    double NextReport(ReadStepTracker& tracker)
    {
        seed_ = seed_ * 1103515245u + 12345u;
        asked_ += static_cast<double>(tracker.NextAskIn(std::chrono::milliseconds(10)).count());
        return asked_ + s_.late * static_cast<double>((seed_ >> 8) % 1000) / 1000.0;
    }

    // The server misses `usec` of cycles, as a busy machine makes it, and falls behind for good.
    void Stall(double usec) { stall_ += usec; }

private:
    Server s_;
    std::int64_t start_ = 1 << 20;
    double asked_ = kEpochUsec + 123.0;
    double stall_ = 0;
    std::uint32_t seed_ = 7;
};

// Feeds `reports` reports and checks, at moments between each report and the next, where a
// rewrite placed from the latest report would stand against where the server really is.
// Returns the largest shortfall (frames the server is ahead of the estimate) and the largest
// excess.
struct Checked {
    std::int64_t shortfall = INT64_MIN;
    std::int64_t excess = INT64_MIN;
};

Checked Feed(StepServer& server, ReadStepTracker& tracker, int reports, bool judge)
{
    Checked worst;
    double at = server.NextReport(tracker);
    for (int i = 0; i < reports; ++i) {
        const std::int64_t index = server.ReadAt(at);
        tracker.Report(static_cast<std::uint64_t>(index), static_cast<std::uint64_t>(at));
        const double next = server.NextReport(tracker);
        for (int k = 0; k < 16 && judge; ++k) {
            const double t = at + (next - at) * k / 16.0;
            const std::int64_t estimate = index + static_cast<std::int64_t>((t - at) * kFramesPerUsec)
                + static_cast<std::int64_t>(tracker.Lead());
            worst.shortfall = std::max(worst.shortfall, server.ReadAt(t) - estimate);
            worst.excess = std::max(worst.excess, estimate - server.ReadAt(t));
        }
        at = next;
    }
    return worst;
}

const Server kServers[] = {
    {1024, 500, "PipeWire's default graph cycle"},
    {256, 500, "PipeWire's cycle when a recorder asks for a short latency"},
    {2048, 500, "PipeWire's longest cycle"},
    {480, 500, "PulseAudio taking a request at a time"},
    {256, 20000, "answers late and far apart, as on a busy machine"},
    {1, 500, "a server that reads as the clock runs"},
};

} // namespace

TEST(ReadStepTracker, EstimateIsNeverBehindTheServerNorAStepAhead)
{
    for (const Server& s : kServers) {
        SCOPED_TRACE(s.what);
        StepServer server(s);
        ReadStepTracker tracker;
        Feed(server, tracker, ReadStepTracker::kReports, false);
        const Checked worst = Feed(server, tracker, 500, true);
        EXPECT_LE(worst.shortfall, kSlack);
        // Not so far ahead that every press waits longer than the server's own step.
        EXPECT_LE(worst.excess, static_cast<std::int64_t>(s.step) + 2);
    }
}

TEST(ReadStepTrackerDisturbed, ServerFallingBehindCostsNoLastingDelay)
{
    // A server that missed cycles reads ever after a little later than before: the lines
    // through its earlier reports run too high, and must be let go within the window.
    const Server s = kServers[0];
    StepServer server(s);
    ReadStepTracker tracker;
    Feed(server, tracker, 200, false);
    server.Stall(50000);
    Feed(server, tracker, ReadStepTracker::kReports, false);
    const Checked worst = Feed(server, tracker, 200, true);
    EXPECT_LE(worst.shortfall, kSlack);
    EXPECT_LE(worst.excess, static_cast<std::int64_t>(s.step) + 2);
}

TEST(ReadStepTrackerDisturbed, WallClockSetBackStartsAfresh)
{
    ReadStepTracker tracker;
    tracker.Report(100000, 5000000000);
    tracker.Report(100480, 5000010000);
    // An hour earlier by the clock, though the server went on: no lead of an hour's frames.
    tracker.Report(100960, 5000020000 - 3600000000ull);
    EXPECT_EQ(tracker.Lead(), 0u);
    tracker.Report(101440, 5000030000 - 3600000000ull);
    EXPECT_EQ(tracker.Lead(), 0u);
}
