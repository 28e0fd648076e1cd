#pragma once

#include <cstddef>
#include <span>
#include <vector>

// Measurements on mono float buffers (full scale = 1.0) for the tests: pitch to a few
// thousandths of a cent, levels, clicks, and where tones start and stop in a capture.
namespace vtest {

using Samples = std::span<const float>;

double CentsBetween(double hz, double referenceHz);
// 20 log10 of a linear amplitude; -infinity for zero.
double ToDb(double linear);

// The part of `samples` from startSec to endSec, clamped to the buffer.
Samples Slice(Samples samples, double rate, double startSec, double endSec);

double Peak(Samples samples);
double PeakDbfs(Samples samples);
double Rms(Samples samples);
double RmsDbfs(Samples samples);

// Fundamental by the YIN difference function, to about 0.1%: the median over `windows`
// short windows spread over the buffer. Returns 0 when nothing periodic between minHz and
// maxHz is found.
double CoarseFrequency(Samples samples, double rate, double minHz = 40.0, double maxHz = 2500.0, int windows = 5);

// Frequency of the sinusoid near approxHz (within a few Hz), from the progression of its
// phase over the whole buffer: to about 0.001 cent over a few seconds of a steady tone.
double RefineFrequency(Samples samples, double rate, double approxHz);

// The fundamental of a steady stretch: coarse, then refined. Throws std::runtime_error
// when no pitch is found.
double EstimateFrequency(Samples samples, double rate, double minHz = 40.0, double maxHz = 2500.0);

// Peak amplitude of the sinusoid at exactly `hz`, measured over the whole buffer with a
// Hann window. For partials of a steady tone.
double PartialAmplitude(Samples samples, double rate, double hz);

// The level of everything in a steady tone that is not one of its partials (the harmonics of
// fundamentalHz, which must be exact), in dB below its fundamental: each partial is fitted over
// the buffer with a Hann window and taken away, and what is left is weighed by the same window.
double NonPartialDb(Samples samples, double rate, double fundamentalHz);

struct Jump {
    double size = 0.0;
    std::size_t index = 0; // the sample after the jump
};
// Largest |x[n] - x[n-1]|. With edgesFromSilence the buffer is taken to start and end in
// silence, so a non-zero first or last sample counts as a jump.
Jump LargestJump(Samples samples, bool edgesFromSilence = false);

struct Click {
    std::size_t index = 0;
    double strength = 0.0; // second difference over the largest one in the neighbourhood
};
struct ClickOptions {
    double windowSeconds = 0.025; // neighbourhood on each side; longer than the longest period
    double ratio = 4.0; // a second difference this many times its neighbours' is a click
    double floor = 2e-3; // second differences below this are never clicks
    bool edgesFromSilence = true; // the buffer starts and ends in silence
};
// Discontinuities: points where the second difference stands far above every other in its
// neighbourhood. A band-limited tone, however bright, and a smooth fade in or out give
// none; a hard gate, a dropped sample or a splice do. Hits a few samples apart are
// reported once, at the strongest.
std::vector<Click> FindClicks(Samples samples, double rate, const ClickOptions& options = {});

} // namespace vtest
