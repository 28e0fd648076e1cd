#pragma once

#include <memory>

// The thread that finishes the tuned sounds a press started (ToneTuner), the newest first, so
// that the tone being heard is always the one resampled ahead of its output. It starts with the
// first job and then waits for the next; it is never stopped, and a job whose sound is no
// longer wanted ends at its next step.
class ResampleWorker {
public:
    class Job {
    public:
        virtual ~Job() = default;
        // Does a slice of the work; false once there is nothing more to do.
        virtual bool Step() = 0;
    };

    // Takes the job over; false, leaving it with the caller, when the thread cannot be started.
    // `key` names what the job makes, for Hurry.
    static bool Submit(std::unique_ptr<Job>& job, const void* key);
    // Puts the job making `key` ahead of all others, as if it had just been submitted: a press
    // waits for its own tone, not for the strings tuned ahead after it.
    static void Hurry(const void* key);
};
