/*
 * Finds the stretches of sound in a capture and measures each one. The search goes from coarse to
 * fine: frame levels are compared with a threshold tied to the loudest frame, loud frames are
 * joined into runs, the edges are tightened to single samples, and a run may then be cut where the
 * pitch steps. Measuring builds on that search, taking the peak from the whole segment and the RMS
 * and pitch from its middle. Results stay in time order.
 */
#include "ToneSegments.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <utility>

namespace vtest {
namespace {

    // Fields are filled by position, so this order must match the declaration of Segment.
    Segment MakeSegment(std::size_t begin, std::size_t end, double rate)
    {
        return {begin, end, static_cast<double>(begin) / rate, static_cast<double>(end) / rate};
    }

    // Boundaries inside [begin, end) where the pitch steps to another note and stays there.
    std::vector<std::size_t> PitchSteps(Samples samples, std::size_t begin, std::size_t end, double rate,
                                        const SegmentOptions& options)
    {
        // At 48000 samples a second these are blocks of 1920 samples that start every 960, so
        // neighbours overlap by half.
        const auto block = static_cast<std::size_t>(0.04 * rate);
        const auto hop = std::max<std::size_t>(1, static_cast<std::size_t>(0.02 * rate));
        std::vector<std::pair<std::size_t, double>> pitches;
        for (std::size_t start = begin; start + block <= end; start += hop)
            pitches.emplace_back(start,
                                 CoarseFrequency(samples.subspan(start, block), rate, options.minHz, options.maxHz, 1));

        // A step counts once the next two pitched blocks agree with the new note, so a single
        // odd block in a transition or in noise splits nothing.
        constexpr int kConfirmations = 2;
        std::vector<std::size_t> steps;
        double current = 0.0;
        for (std::size_t i = 0; i < pitches.size(); ++i) {
            const double hz = pitches[i].second;
            // Blocks without a pitch are passed over and leave the current note as it was.
            if (hz <= 0.0)
                continue;
            // The reference stays at the note's first pitch and does not follow small changes, so
            // a slow glide adds up. With a limit of 50 cents, blocks at 0, 30 and 60 cents make
            // the third a candidate.
            if (current <= 0.0 || std::abs(CentsBetween(hz, current)) <= options.pitchChangeCents) {
                if (current <= 0.0)
                    current = hz;
                continue;
            }
            int agreeing = 0;
            int seen = 0;
            for (std::size_t j = i + 1; j < pitches.size() && seen < kConfirmations; ++j) {
                if (pitches[j].second <= 0.0)
                    continue;
                ++seen;
                if (std::abs(CentsBetween(pitches[j].second, hz)) <= options.pitchChangeCents)
                    ++agreeing;
            }
            // Near the end fewer than two pitched blocks may follow; the count then falls short
            // and no step is made.
            if (agreeing == kConfirmations) {
                // The cut goes to the middle of the first block with the new pitch: a block
                // starting at 9600 gives 10560.
                steps.push_back(pitches[i].first + block / 2);
                current = hz;
            }
        }
        return steps;
    }

} // namespace

std::vector<Segment> FindSegments(Samples samples, double rate, const SegmentOptions& options)
{
    if (!(rate > 0.0) || !(options.frameSeconds > 0.0))
        throw std::invalid_argument("FindSegments needs a positive rate and frame length");
    std::vector<Segment> segments;
    if (samples.empty())
        return segments;

    const auto frame = std::max<std::size_t>(1, static_cast<std::size_t>(std::lround(options.frameSeconds * rate)));
    // Rounds up so that a short last frame counts: 1000 samples in frames of 480 make three, the
    // last holding 40.
    const std::size_t frames = (samples.size() + frame - 1) / frame;
    std::vector<double> levels(frames);
    for (std::size_t i = 0; i < frames; ++i)
        levels[i] = RmsDbfs(samples.subspan(i * frame, std::min(frame, samples.size() - i * frame)));
    const double loudest = *std::max_element(levels.begin(), levels.end());
    // Pure silence has no level to set a threshold from.
    if (loudest == -std::numeric_limits<double>::infinity())
        return segments;
    // relativeDb is added, so it is negative for a threshold under the loudest frame. With a
    // loudest frame of -10 and -40 relative, the threshold is -50 unless the floor is higher.
    const double threshold = std::max(loudest + options.relativeDb, options.floorDbfs);

    // Runs of loud frames, with short dips bridged and short blips dropped.
    std::vector<std::pair<std::size_t, std::size_t>> runs;
    for (std::size_t i = 0; i < frames; ++i) {
        if (levels[i] <= threshold)
            continue;
        // Runs are half-open frame ranges, so an end equal to i means that the previous frame was
        // loud too.
        if (!runs.empty() && runs.back().second == i)
            runs.back().second = i + 1;
        else
            runs.emplace_back(i, i + 1);
    }
    // Both limits are rounded up to whole frames. A gap of exactly minGap frames still separates
    // two runs.
    const auto minGap = static_cast<std::size_t>(std::ceil(options.minGapSeconds * rate / static_cast<double>(frame)));
    const auto minLength
        = static_cast<std::size_t>(std::ceil(options.minLengthSeconds * rate / static_cast<double>(frame)));
    std::vector<std::pair<std::size_t, std::size_t>> merged;
    for (const auto& run : runs) {
        if (!merged.empty() && run.first - merged.back().second < minGap)
            merged.back().second = run.second;
        else
            merged.push_back(run);
    }

    // Sample-exact edges: the first and last samples above the threshold as an amplitude.
    const double level = std::pow(10.0, threshold / 20.0);
    for (const auto& [firstFrame, endFrame] : merged) {
        if (endFrame - firstFrame < minLength)
            continue;
        // Searches one frame further out on each side, because a tone that starts late in a frame
        // can leave that frame's RMS below the threshold.
        std::size_t begin = firstFrame > 0 ? (firstFrame - 1) * frame : 0;
        std::size_t end = std::min(samples.size(), (endFrame + 1) * frame);
        while (begin < end && std::abs(samples[begin]) <= level)
            ++begin;
        while (end > begin && std::abs(samples[end - 1]) <= level)
            --end;
        if (begin >= end)
            continue;
        std::size_t pieceBegin = begin;
        if (options.splitOnPitchChange) {
            // Each piece ends where the next begins, so the cuts leave no gap or overlap between
            // begin and end.
            for (std::size_t step : PitchSteps(samples, begin, end, rate, options)) {
                segments.push_back(MakeSegment(pieceBegin, step, rate));
                pieceBegin = step;
            }
        }
        segments.push_back(MakeSegment(pieceBegin, end, rate));
    }
    return segments;
}

std::vector<ToneMeasurement> MeasureTones(Samples samples, double rate, const SegmentOptions& options)
{
    std::vector<ToneMeasurement> tones;
    for (const Segment& segment : FindSegments(samples, rate, options)) {
        const std::size_t length = segment.end - segment.begin;
        // Leave out the attack and release: a fifth of the segment, at most 0.3 s, each side.
        const auto trim = std::min(length / 5, static_cast<std::size_t>(0.3 * rate));
        // A 2 s segment at 48000 has 96000 samples; a fifth is 19200, so the 0.3 s limit applies,
        // 14400 go from each side and 67200 remain.
        Samples whole = samples.subspan(segment.begin, length);
        Samples steady = whole.subspan(trim, length - 2 * trim);
        ToneMeasurement tone;
        tone.segment = segment;
        tone.peakDbfs = PeakDbfs(whole);
        tone.rmsDbfs = RmsDbfs(steady);
        try {
            tone.frequency = EstimateFrequency(steady, rate, options.minHz, options.maxHz);
        } catch (const std::runtime_error&) {
            // A segment without a clear pitch still reports its levels. NaN compares false with
            // everything, so test for it with std::isnan. Invalid arguments are a different
            // exception type and pass through.
            tone.frequency = std::numeric_limits<double>::quiet_NaN();
        }
        tones.push_back(tone);
    }
    return tones;
}

} // namespace vtest
