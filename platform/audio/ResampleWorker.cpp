#include "audio/ResampleWorker.h"

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

namespace {

struct Queue {
    std::mutex mutex;
    std::condition_variable wake;
    // Newest first, each with the order it was submitted in.
    std::deque<std::pair<std::uint64_t, std::unique_ptr<ResampleWorker::Job>>> jobs;
    std::uint64_t submitted = 0;
    bool running = false;
};

Queue& TheQueue()
{
    // Never destroyed: the thread may still be waiting on it as the program exits.
    static Queue& queue = *new Queue;
    return queue;
}

void Run()
{
    Queue& queue = TheQueue();
    std::unique_lock lock(queue.mutex);
    for (;;) {
        queue.wake.wait(lock, [&] { return !queue.jobs.empty(); });
        auto entry = std::move(queue.jobs.front());
        queue.jobs.pop_front();
        lock.unlock();
        const bool more = entry.second->Step();
        lock.lock();
        // Jobs submitted meanwhile go first; this one carries on after them.
        if (more) {
            const auto at = std::find_if(queue.jobs.begin(), queue.jobs.end(),
                                         [&](const auto& other) { return other.first < entry.first; });
            queue.jobs.insert(at, std::move(entry));
        }
    }
}

} // namespace

bool ResampleWorker::Submit(std::unique_ptr<Job>& job)
{
    Queue& queue = TheQueue();
    {
        std::lock_guard lock(queue.mutex);
        if (!queue.running) {
            try {
                std::thread(Run).detach();
            } catch (const std::system_error&) {
                return false;
            }
            queue.running = true;
        }
        queue.jobs.emplace_front(++queue.submitted, std::move(job));
    }
    queue.wake.notify_one();
    return true;
}
