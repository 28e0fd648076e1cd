#include "audio/ResampleWorker.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

namespace {

// What the jobs did, in the worker's order.
struct Log {
    std::mutex mutex;
    std::condition_variable changed;
    std::string steps;
    bool gateEntered = false;
    bool gateOpen = false;

    void Add(char name)
    {
        std::lock_guard lock(mutex);
        steps += name;
        changed.notify_all();
    }
    bool WaitFor(std::size_t count)
    {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(10), [&] { return steps.size() >= count; });
    }
};

// A job of `steps` steps, each logged under its name; the gate job holds the worker in its steps
// until the gate is opened.
class LoggedJob final : public ResampleWorker::Job {
public:
    LoggedJob(Log& log, char name, int steps, bool gate = false)
        : log_(log)
        , name_(name)
        , steps_(steps)
        , gate_(gate)
    {
    }

    bool Step() override
    {
        if (gate_) {
            std::unique_lock lock(log_.mutex);
            log_.gateEntered = true;
            log_.changed.notify_all();
            log_.changed.wait(lock, [&] { return log_.gateOpen; });
        }
        log_.Add(name_);
        return --steps_ > 0;
    }

private:
    Log& log_;
    char name_;
    int steps_;
    bool gate_;
};

void Submit(Log& log, char name, int steps, const void* key, bool gate = false)
{
    std::unique_ptr<ResampleWorker::Job> job = std::make_unique<LoggedJob>(log, name, steps, gate);
    ASSERT_TRUE(ResampleWorker::Submit(job, key));
}

void OpenGate(Log& log)
{
    std::lock_guard lock(log.mutex);
    log.gateOpen = true;
    log.changed.notify_all();
}

} // namespace

// The newest job goes first, a step at a time; a hurried one goes before all, whether it waits
// in the queue or is taking its step as it is hurried.
TEST(ResampleWorker, TheNewestGoesFirstAndAHurriedJobBeforeAll)
{
    struct Case {
        const char* name;
        char hurried; // 0: none
        const char* expected;
    };
    const Case cases[] = {
        {"newest first", 0, "GEECCCBBBG"},
        {"a waiting job hurried", 'B', "GBBBEECCCG"},
        {"the job taking its step hurried", 'G', "GGEECCCBBB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Log log;
        const int keys[4] = {};
        // G holds the worker in its first step while the others arrive.
        Submit(log, 'G', 2, &keys[0], true);
        {
            std::unique_lock lock(log.mutex);
            ASSERT_TRUE(log.changed.wait_for(lock, std::chrono::seconds(10), [&] { return log.gateEntered; }));
        }
        Submit(log, 'B', 3, &keys[1]);
        Submit(log, 'C', 3, &keys[2]);
        Submit(log, 'E', 2, &keys[3]);
        if (c.hurried == 'B')
            ResampleWorker::Hurry(&keys[1]);
        if (c.hurried == 'G')
            ResampleWorker::Hurry(&keys[0]);
        OpenGate(log);
        const std::size_t total = std::string(c.expected).size();
        ASSERT_TRUE(log.WaitFor(total)) << log.steps;
        EXPECT_EQ(log.steps, c.expected);
    }
}
