/*
 * Keeps one-shot timers in a single unsorted list that the functions share without a lock, so
 * calls belong on one thread. Schedule adds entries and Cancel drops them by id; NextDeadline and
 * RunDue each scan for the earliest deadline.
 */
#include "core/LoopTimers.h"

#include <algorithm>
#include <vector>

namespace {

struct Timer {
    std::uint64_t id;
    LoopTimers::Clock::time_point when;
    LoopTimers::Callback callback;
};

std::vector<Timer>& Timers()
{
    // Never destroyed, so that components destroyed during static destruction can still
    // cancel their timers.
    static std::vector<Timer>& timers = *new std::vector<Timer>;
    return timers;
}

std::uint64_t g_nextId = 1;

} // namespace

std::uint64_t LoopTimers::Schedule(Clock::time_point when, Callback callback)
{
    const std::uint64_t id = g_nextId++;
    Timers().push_back({id, when, std::move(callback)});
    return id;
}

// An id that has already run matches nothing, and the list stays as it is.
void LoopTimers::Cancel(std::uint64_t id)
{
    auto& timers = Timers();
    timers.erase(std::remove_if(timers.begin(), timers.end(), [id](const Timer& t) { return t.id == id; }),
                 timers.end());
}

std::optional<LoopTimers::Clock::time_point> LoopTimers::NextDeadline()
{
    const auto& timers = Timers();
    if (timers.empty())
        return std::nullopt;
    return std::min_element(timers.begin(), timers.end(),
                            [](const Timer& a, const Timer& b) { return a.when < b.when; })
        ->when;
}

void LoopTimers::RunDue(Clock::time_point now)
{
    // Take one due timer at a time: a callback may change the list under us.
    for (;;) {
        auto& timers = Timers();
        auto due = std::min_element(timers.begin(), timers.end(),
                                    [](const Timer& a, const Timer& b) { return a.when < b.when; });
        // With deadlines 5, 8 and 12 and `now` at 10, this runs 5, then 8, and returns at 12.
        if (due == timers.end() || due->when > now)
            return;
        // Moved out and erased before the call: a callback that schedules may reallocate the list
        // and invalidate `due`.
        Callback callback = std::move(due->callback);
        timers.erase(due);
        callback();
    }
}

std::size_t LoopTimers::Pending()
{
    return Timers().size();
}
