#include "audio/ResampleWorker.h"

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

namespace {

struct Entry {
    // The order it was submitted (or hurried) in.
    std::uint64_t order = 0;
    const void* key = nullptr;
    std::unique_ptr<ResampleWorker::Job> job;
};

struct Queue {
    std::mutex mutex;
    std::condition_variable wake;
    // Newest first.
    std::deque<Entry> jobs;
    std::uint64_t submitted = 0;
    // What was hurried while its job was out of the queue, taking a step.
    const void* hurried = nullptr;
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
        Entry entry = std::move(queue.jobs.front());
        queue.jobs.pop_front();
        queue.hurried = nullptr;
        lock.unlock();
        const bool more = entry.job->Step();
        lock.lock();
        // Jobs submitted meanwhile go first, unless this one was hurried meanwhile.
        if (queue.hurried == entry.key)
            entry.order = ++queue.submitted;
        if (more) {
            const auto at = std::find_if(queue.jobs.begin(), queue.jobs.end(),
                                         [&](const Entry& other) { return other.order < entry.order; });
            queue.jobs.insert(at, std::move(entry));
        }
    }
}

} // namespace

bool ResampleWorker::Submit(std::unique_ptr<Job>& job, const void* key)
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
        queue.jobs.push_front(Entry{++queue.submitted, key, std::move(job)});
    }
    queue.wake.notify_one();
    return true;
}

void ResampleWorker::Hurry(const void* key)
{
    Queue& queue = TheQueue();
    std::lock_guard lock(queue.mutex);
    const auto at
        = std::find_if(queue.jobs.begin(), queue.jobs.end(), [&](const Entry& entry) { return entry.key == key; });
    if (at == queue.jobs.end()) {
        queue.hurried = key;
        return;
    }
    Entry entry = std::move(*at);
    queue.jobs.erase(at);
    entry.order = ++queue.submitted;
    queue.jobs.push_front(std::move(entry));
}
