#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

class OutputBackend;

// What the tests and benchmarks reach into the audio engine for; nothing in the program uses
// it. All calls are for the GUI thread.
class AudioProbe {
public:
    // The program's output plays through `output` alone from now on, instead of the sound
    // server or SDL; nullptr restores them. The output is shut down first.
    static void UseOutput(OutputBackend* output);
    // How long the output stays open after the sound ends (AudioOutput::kDefaultGrace).
    static void SetGrace(std::chrono::milliseconds grace);
    static std::chrono::milliseconds Grace();
    // How many times the output has been opened since start-up.
    static std::uint64_t DeviceOpens();
    // True while the open output is a stream on the sound server.
    static bool OnSoundServer();
    // When the output first rendered samples of the voice started last (steady_clock
    // nanoseconds), or 0 when it has not yet.
    static std::int64_t FirstCopyNanos();
    // Forgets the decoded and tuned sounds, so that the next load reads its file again.
    static void ClearCache();
    // How many tuned sounds are kept for the presses to come.
    static std::size_t TunedSounds();
};
