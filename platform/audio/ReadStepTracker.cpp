#include "audio/ReadStepTracker.h"

#include <algorithm>

void ReadStepTracker::Report(std::uint64_t index, std::uint64_t atUsec) noexcept
{
    // A wall clock set back makes the earlier lines incomparable with the later ones.
    if (reports_ == 0 || atUsec < firstAt_) {
        firstAt_ = atUsec;
        reports_ = 0;
    }
    const std::uint64_t elapsed = (atUsec - firstAt_) * kOutputRate / 1000000;
    const std::int64_t offset = static_cast<std::int64_t>(index) - static_cast<std::int64_t>(elapsed);
    offsets_[reports_ % kReports] = offset;
    ++reports_;
    const auto recent = offsets_.begin() + static_cast<std::ptrdiff_t>(std::min(reports_, kReports));
    const std::int64_t top = *std::max_element(offsets_.begin(), recent);
    lead_ = std::min(static_cast<std::uint64_t>(top - offset), kMaxLead);
}

std::chrono::microseconds ReadStepTracker::NextAskIn(std::chrono::microseconds period) noexcept
{
    // Any spread does; a linear congruential sequence is cheap and needs no locking.
    dither_ = dither_ * 1664525u + 1013904223u;
    const auto spread = static_cast<std::int64_t>(period.count()) * (dither_ >> 16) / 65536;
    return period / 2 + std::chrono::microseconds(spread);
}
