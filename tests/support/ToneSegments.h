#pragma once

#include "PitchAnalysis.h"

#include <cstddef>
#include <vector>

// Finding the tones in a long capture: where sound starts and stops, and where one note
// follows another without a gap, with the pitch and level of each.
namespace vtest {

struct Segment {
    std::size_t begin = 0; // first sample
    std::size_t end = 0; // one past the last sample
    double startSeconds = 0.0;
    double endSeconds = 0.0;
};
struct SegmentOptions {
    double frameSeconds = 0.005;
    double relativeDb = -30.0; // sound: frame RMS above the loudest frame's RMS plus this ...
    double floorDbfs = -60.0; // ... and above this
    double minGapSeconds = 0.05; // shorter dips are bridged
    double minLengthSeconds = 0.03;
    bool splitOnPitchChange = true; // one tone following another without a gap
    double pitchChangeCents = 50.0;
    double minHz = 60.0;
    double maxHz = 2500.0;
};
// Where sound starts and stops, and where the pitch steps to another note within sound.
std::vector<Segment> FindSegments(Samples samples, double rate, const SegmentOptions& options = {});

struct ToneMeasurement {
    Segment segment;
    double frequency = 0.0; // NaN when the segment has no pitch
    double peakDbfs = 0.0; // over the whole segment
    double rmsDbfs = 0.0; // over its steady middle
};
// FindSegments, then the pitch and level of each segment, measured on its middle with the
// attack and release left out.
std::vector<ToneMeasurement> MeasureTones(Samples samples, double rate, const SegmentOptions& options = {});

} // namespace vtest
