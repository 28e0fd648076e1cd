/*
 * Runs libpulse's loop on a thread that holds the mutex through each turn and gives it up only
 * while it sleeps in Poll, which is when other threads get in. Stop sets a flag and wakes that
 * sleep. The ended thread stays joinable until Run or Stop joins it.
 */
#include "audio/PulseLoop.h"

#include <poll.h>
#include <pthread.h>
#include <signal.h>

#include <system_error>

PulseLoop::PulseLoop()
    : loop_(pa_mainloop_new())
{
    if (loop_)
        pa_mainloop_set_poll_func(loop_, &Poll, this);
}

PulseLoop::~PulseLoop()
{
    Stop();
    if (loop_)
        pa_mainloop_free(loop_);
}

bool PulseLoop::Run()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (running_ && !quit_)
            return true;
    }
    // A thread that ended through StopFromLoop or a failed turn is still joinable, and assigning
    // over it would terminate the program.
    if (thread_.joinable())
        thread_.join();
    quit_ = false;
    running_ = true;
    try {
        thread_ = std::thread(&PulseLoop::Loop, this);
    } catch (const std::system_error&) {
        running_ = false;
        return false;
    }
    return true;
}

void PulseLoop::Stop()
{
    if (!thread_.joinable())
        return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        quit_ = true;
        // Without this the thread could sleep on in poll and the join below would hang.
        pa_mainloop_wakeup(loop_);
    }
    thread_.join();
}

void PulseLoop::Wait()
{
    // Adopts the lock the caller holds, and releases it below without unlocking, so the caller
    // still holds it on return. Wakeups can be spurious, so callers check their condition again.
    std::unique_lock<std::mutex> lock(mutex_, std::adopt_lock);
    wake_.wait(lock);
    lock.release();
}

int PulseLoop::Poll(struct pollfd* fds, unsigned long count, int timeout, void* self)
{
    // Others take the lock while the loop has nothing to do.
    auto* loop = static_cast<PulseLoop*>(self);
    loop->mutex_.unlock();
    const int ready = poll(fds, count, timeout);
    loop->mutex_.lock();
    return ready;
}

void PulseLoop::Loop()
{
    // Signals are for the program's main thread.
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, nullptr);
    pthread_setname_np(pthread_self(), kThreadName);
    std::unique_lock<std::mutex> lock(mutex_);
    // A negative result ends the thread too; with running_ cleared, the next Run starts another.
    while (!quit_ && pa_mainloop_iterate(loop_, 1, nullptr) >= 0) {
    }
    running_ = false;
}
