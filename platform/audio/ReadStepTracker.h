#pragma once

#include "audio/Voice.h"

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>

// How far a sound server's read index may be ahead of a straight line through its latest
// report. Servers take sound in steps (PipeWire a whole graph cycle at once) and report where
// they stand at moments anywhere within a step, so the read index can be up to a whole step
// ahead of that line, and a rewrite placed on it would land where the server has already read.
//
// Each report gives the offset of such a line: its index less the frames of real time since
// the first report. The highest offset among the recent reports is the line through the tops
// of the steps; the lead is how far it runs above the latest report's line.
class ReadStepTracker {
public:
    // Enough reports (one per refill) for their moments to fall at every phase of the steps.
    static constexpr std::size_t kReports = 64;
    // A lead beyond this is no step of the server's but a passing jump, such as a server
    // cutting its buffer down, and is not held against every rewrite for the next reports.
    static constexpr std::uint64_t kMaxLead = kOutputRate / 10;

    // The server's read index in frames, as it stood at `atUsec` on the wall clock.
    void Report(std::uint64_t index, std::uint64_t atUsec) noexcept;
    // In frames.
    std::uint64_t Lead() const { return lead_; }
    // When to ask for the next report: anywhere from half to one and a half `period`, so
    // that the reports fall at every phase of the server's steps instead of locking onto one.
    std::chrono::microseconds NextAskIn(std::chrono::microseconds period) noexcept;

private:
    std::array<std::int64_t, kReports> offsets_{};
    // Reports since the first, whose moment the offsets count from.
    std::size_t reports_ = 0;
    std::uint64_t firstAt_ = 0;
    std::uint64_t lead_ = 0;
    std::uint32_t dither_ = 1;
};
