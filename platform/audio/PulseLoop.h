#pragma once

#include <pulse/mainloop.h>

#include <condition_variable>
#include <mutex>
#include <thread>

// A libpulse main loop run on a thread of its own, as libpulse's threaded main loop is, except
// that its thread can end and a new one start later on the same loop: libpulse's own cannot be
// started again once stopped. So a connection to the sound server can be kept while nothing
// plays without keeping a thread for it.
//
// The loop's callbacks run on its thread with the lock held; every other thread takes the lock
// before it touches the loop or anything on it while the thread runs.
class PulseLoop {
public:
    // The name the loop's thread goes by, as the system lists it.
    static constexpr const char* kThreadName = "pulse-loop";

    PulseLoop();
    ~PulseLoop();
    PulseLoop(const PulseLoop&) = delete;
    PulseLoop& operator=(const PulseLoop&) = delete;

    // False when libpulse could not make the loop; nothing else may be called then.
    bool Valid() const { return loop_ != nullptr; }
    pa_mainloop_api* Api() { return pa_mainloop_get_api(loop_); }

    // Makes sure a thread runs the loop: starts one unless one runs and was not asked to end.
    // False when no thread could be started. Not with the lock held.
    bool Run();
    // Ends the loop's thread and waits for it. Not with the lock held, nor on the loop's thread.
    void Stop();
    // From a callback on the loop's thread: its thread ends once the callback returns, and the
    // next Run or Stop waits for it.
    void StopFromLoop() { quit_ = true; }

    void Lock() { mutex_.lock(); }
    void Unlock() { mutex_.unlock(); }
    // With the lock held, off the loop's thread: sleeps until a callback calls Signal.
    void Wait();
    void Signal() { wake_.notify_all(); }

private:
    static int Poll(struct pollfd* fds, unsigned long count, int timeout, void* self);
    void Loop();

    pa_mainloop* loop_ = nullptr;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::thread thread_;
    // Both under the lock: the thread is to end after its current turn; it has not ended yet.
    bool quit_ = false;
    bool running_ = false;
};
