#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

// One-shot deadlines run by the GUI event loop on the GUI thread. The loop sleeps until the
// next deadline or the next event, so a pending timer costs nothing while it waits, and no
// timer at all means the loop blocks on events alone.
class LoopTimers {
public:
    using Clock = std::chrono::steady_clock;
    using Callback = std::function<void()>;

    // Returns an id for Cancel; ids are never 0.
    static std::uint64_t Schedule(Clock::time_point when, Callback callback);
    static void Cancel(std::uint64_t id);
    static std::optional<Clock::time_point> NextDeadline();
    // Runs every callback that is due at `now`, earliest first. A callback may schedule or
    // cancel timers.
    static void RunDue(Clock::time_point now = Clock::now());
    static std::size_t Pending();
};
