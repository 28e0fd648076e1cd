/*
 * Checks that a PulseLoop runs callbacks on one thread of its own, which can be ended from
 * outside, from within a callback or by destruction, and started again after the first two.
 * Evidence comes from two sides: a timer event records that a callback ran and on which thread,
 * while the system's task list tells how many loop threads exist. The callback and the test share
 * a Timer, whose count is polled under the loop's lock.
 */
#include "audio/PulseLoop.h"

#include <gtest/gtest.h>

#include <pulse/timeval.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace {

// How many of this process's threads are a loop's, as the system lists them.
int LoopThreads()
{
    // A thread that ends during the walk fails the open or the read and is not counted. Linux cuts
    // comm to 15 characters, so only a name that fits can match.
    int count = 0;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        if (std::getline(comm, name) && name == PulseLoop::kThreadName)
            ++count;
    }
    return count;
}

bool WaitForLoopThreads(int count)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (LoopThreads() != count) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

struct Timer {
    explicit Timer(PulseLoop& on)
        : loop(on)
    {
    }
    PulseLoop& loop;
    int fired = 0;
    bool endsThread = false;
    std::thread::id firedOn;
};

void OnTimer(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* self)
{
    auto* timer = static_cast<Timer*>(self);
    ++timer->fired;
    timer->firedOn = std::this_thread::get_id();
    if (timer->endsThread)
        timer->loop.StopFromLoop();
    timer->loop.Signal();
}

// Sets off a timer due now and waits until it has fired once more, or for 5 s; false then. A
// loop whose thread does not run never signals, so the wait looks in now and then.
bool FireOnce(Timer& timer)
{
    timer.loop.Lock();
    const int before = timer.fired;
    struct timeval now;
    pa_gettimeofday(&now);
    pa_time_event* event = timer.loop.Api()->time_new(timer.loop.Api(), &now, &OnTimer, &timer);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (timer.fired == before && std::chrono::steady_clock::now() < deadline) {
        // Released during the sleep, so that the loop's thread can take the lock and run the
        // callback.
        timer.loop.Unlock();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        timer.loop.Lock();
    }
    const bool fired = timer.fired > before;
    // Freed under the lock even after a timeout, so that the event cannot fire later on a Timer
    // that is gone.
    timer.loop.Api()->time_free(event);
    timer.loop.Unlock();
    return fired;
}

} // namespace

TEST(PulseLoopTest, RunsItsCallbacksOnAThreadOfItsOwnAgainAfterEachStop)
{
    PulseLoop loop;
    ASSERT_TRUE(loop.Valid());
    Timer timer{loop};
    for (int round = 1; round <= 3; ++round) {
        ASSERT_TRUE(loop.Run());
        ASSERT_TRUE(loop.Run()) << "a second Run keeps the thread that runs";
        ASSERT_TRUE(FireOnce(timer)) << "round " << round;
        EXPECT_NE(timer.firedOn, std::this_thread::get_id());
        EXPECT_EQ(LoopThreads(), 1) << "round " << round;
        loop.Stop();
        // Counted without a wait: the thread must be gone by the time Stop returns.
        EXPECT_EQ(LoopThreads(), 0) << "round " << round;
    }
}

TEST(PulseLoopTest, ACallbackEndsTheThreadAndTheNextRunStartsAnother)
{
    PulseLoop loop;
    ASSERT_TRUE(loop.Valid());
    Timer timer{loop};
    timer.endsThread = true;
    ASSERT_TRUE(loop.Run());
    ASSERT_TRUE(FireOnce(timer));
    // The count rises while the callback is still running, so the thread may outlive FireOnce a
    // little and its end is waited for.
    EXPECT_TRUE(WaitForLoopThreads(0)) << "the thread did not end after the callback";

    timer.endsThread = false;
    ASSERT_TRUE(loop.Run());
    ASSERT_TRUE(FireOnce(timer)) << "the thread started again ran nothing";
    EXPECT_EQ(LoopThreads(), 1);
}

TEST(PulseLoopTest, GoingAwayEndsItsThread)
{
    {
        PulseLoop loop;
        ASSERT_TRUE(loop.Run());
        EXPECT_TRUE(WaitForLoopThreads(1));
    }
    // No Stop was called, so the destructor alone must have ended the thread before returning.
    EXPECT_EQ(LoopThreads(), 0);
}
