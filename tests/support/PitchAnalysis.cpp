/*
 * Measures pitch, levels, partials and breaks straight from sample buffers, keeping no state
 * between calls. Pitch comes in two stages: a search for the repeating period gives a rough value,
 * then the phase drift against a reference at that value corrects it. EstimateFrequency chains the
 * two and turns the first stage's 0 into an exception. The refinement and both partial
 * measurements share one rotor and one window, so the phases and weights agree. Click finding
 * needs neither and works on second differences alone.
 */
#include "PitchAnalysis.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>
#include <numbers>
#include <stdexcept>

namespace vtest {
namespace {

    constexpr double kTwoPi = 2.0 * std::numbers::pi;

    std::complex<double> Rotor(double hz, double rate, std::size_t n)
    {
        // From the sample index every time: a running product would drift over seconds.
        double cycles = hz * static_cast<double>(n) / rate;
        // Whole turns do not change the rotor, and dropping them keeps the angle small enough for
        // sine and cosine to stay precise late in a long buffer.
        cycles -= std::floor(cycles);
        return std::polar(1.0, -kTwoPi * cycles);
    }

    double Hann(std::size_t k, std::size_t length)
    {
        // The half-sample offset makes the window symmetric and leaves no weight at zero, so sums
        // of weights can be divided by. Even a length of 1 gives 0.5 - 0.5 * cos(pi) = 1.
        return 0.5 - 0.5 * std::cos(kTwoPi * (static_cast<double>(k) + 0.5) / static_cast<double>(length));
    }

    // YIN on one window starting at `from`; 0 when no lag is periodic enough.
    double YinWindow(Samples x, std::size_t from, std::size_t width, std::size_t minLag, std::size_t maxLag,
                     double rate)
    {
        // One lag beyond maxLag is computed, because the interpolation at the end reads the
        // right-hand neighbour of the chosen lag. The samples read reach from + width + maxLag,
        // which the caller must keep inside the buffer.
        std::vector<double> d(maxLag + 2, 0.0);
        for (std::size_t lag = 1; lag <= maxLag + 1; ++lag) {
            double sum = 0.0;
            for (std::size_t j = 0; j < width; ++j) {
                double diff = static_cast<double>(x[from + j]) - x[from + j + lag];
                sum += diff * diff;
            }
            d[lag] = sum;
        }
        // Cumulative-mean normalisation makes the measure level-independent and keeps the
        // zero lag from winning.
        std::vector<double> norm(maxLag + 2, 1.0);
        double running = 0.0;
        for (std::size_t lag = 1; lag <= maxLag + 1; ++lag) {
            running += d[lag];
            // Each difference is divided by the mean of all differences up to its lag. In silence
            // the running sum stays 0 and every entry is 1, which the thresholds below reject.
            norm[lag] = running > 0.0 ? d[lag] * static_cast<double>(lag) / running : 1.0;
        }
        constexpr double kThreshold = 0.1;
        std::size_t best = 0;
        // The first dip under the threshold wins, not the deepest, because multiples of the period
        // dip about as low and would report an octave or more too low. The inner loop then walks
        // down to the bottom of that dip.
        for (std::size_t lag = minLag; lag <= maxLag; ++lag) {
            if (norm[lag] < kThreshold) {
                while (lag + 1 <= maxLag && norm[lag + 1] < norm[lag])
                    ++lag;
                best = lag;
                break;
            }
        }
        if (best == 0) {
            // No clear dip: accept the deepest one only if it is still fairly periodic.
            best = static_cast<std::size_t>(std::min_element(norm.begin() + static_cast<std::ptrdiff_t>(minLag),
                                                             norm.begin() + static_cast<std::ptrdiff_t>(maxLag) + 1)
                                            - norm.begin());
            if (norm[best] > 0.35)
                return 0.0;
        }
        double lag = static_cast<double>(best);
        // A parabola through the three points places the minimum between whole lags. With a = 0.3,
        // b = 0.1 and c = 0.2 the denominator is 0.3 and the lag moves by 0.5 * 0.1 / 0.3 = 0.17
        // towards the lower neighbour. Both neighbours exist because minLag is at least 2 and norm
        // has maxLag + 2 entries.
        double a = norm[best - 1], b = norm[best], c = norm[best + 1];
        double denominator = a - 2.0 * b + c;
        if (denominator > 0.0)
            lag += 0.5 * (a - c) / denominator;
        return rate / lag;
    }

} // namespace

double CentsBetween(double hz, double referenceHz)
{
    // Positive when hz is the higher of the two; 880 against 440 gives 1200, one octave.
    return 1200.0 * std::log2(hz / referenceHz);
}

double ToDb(double linear)
{
    return linear > 0.0 ? 20.0 * std::log10(linear) : -std::numeric_limits<double>::infinity();
}

Samples Slice(Samples samples, double rate, double startSec, double endSec)
{
    auto clampIndex = [&](double seconds) {
        // Clamping happens while the index is still a double, since converting a negative value to
        // an unsigned type is undefined.
        double index = std::round(seconds * rate);
        return static_cast<std::size_t>(std::clamp(index, 0.0, static_cast<double>(samples.size())));
    };
    std::size_t begin = clampIndex(startSec);
    // An end before the start yields an empty slice instead of a wrapped length.
    std::size_t end = std::max(begin, clampIndex(endSec));
    return samples.subspan(begin, end - begin);
}

double Peak(Samples samples)
{
    double peak = 0.0;
    for (float s : samples)
        peak = std::max(peak, std::abs(static_cast<double>(s)));
    return peak;
}

double PeakDbfs(Samples samples)
{
    return ToDb(Peak(samples));
}

double Rms(Samples samples)
{
    // Avoids 0 / 0; the decibel form of an empty buffer is then -infinity, the same as for
    // silence.
    if (samples.empty())
        return 0.0;
    double sum = 0.0;
    for (float s : samples)
        sum += static_cast<double>(s) * s;
    return std::sqrt(sum / static_cast<double>(samples.size()));
}

double RmsDbfs(Samples samples)
{
    return ToDb(Rms(samples));
}

double CoarseFrequency(Samples samples, double rate, double minHz, double maxHz, int windows)
{
    // Written as a negated condition so that a NaN argument is rejected too.
    if (!(minHz > 0.0 && maxHz > minHz && rate > 0.0))
        throw std::invalid_argument("CoarseFrequency needs 0 < minHz < maxHz and a positive rate");
    // Lags are periods in samples, so the lowest pitch sets the longest lag. At 48000 samples a
    // second, 40 to 2500 Hz gives lags 19 to 1200 and a width of 1200.
    std::size_t maxLag = static_cast<std::size_t>(std::ceil(rate / minHz));
    std::size_t minLag = std::max<std::size_t>(2, static_cast<std::size_t>(std::floor(rate / maxHz)));
    std::size_t width = std::max(maxLag, static_cast<std::size_t>(0.02 * rate));
    // With 1920 samples and a longest lag of 1200, the lag drops to 958 and the width to 960, so
    // nothing below about 50 Hz can be found at 48000 samples a second.
    if (samples.size() < width + maxLag + 2) {
        // Short buffer: shrink the window, and the longest lag with it if need be.
        maxLag = std::min(maxLag, samples.size() / 2 >= 2 ? samples.size() / 2 - 2 : 0);
        if (maxLag < minLag + 2)
            return 0.0;
        width = samples.size() - maxLag - 2;
    }
    // Several windows spread over the buffer; the median survives one odd window.
    const std::size_t span = width + maxLag + 2;
    // Cannot wrap: the buffer either passed the length check above or had its width cut so that
    // the span equals its size.
    const std::size_t room = samples.size() - span;
    const auto count = static_cast<std::size_t>(std::max(1, windows));
    std::vector<double> found;
    for (std::size_t w = 0; w < count; ++w) {
        // Five windows start at 1/6 to 5/6 of the free room, which keeps them off the very ends of
        // the buffer when there is room to spare.
        std::size_t from = room * (w + 1) / (count + 1);
        double hz = YinWindow(samples, from, width, minLag, maxLag, rate);
        if (hz > 0.0)
            found.push_back(hz);
        // Without free room each further window would be the same one again.
        if (room == 0)
            break;
    }
    if (found.empty())
        return 0.0;
    std::sort(found.begin(), found.end());
    return found[found.size() / 2];
}

double RefineFrequency(Samples samples, double rate, double approxHz)
{
    if (!(rate > 0.0 && approxHz > 0.0 && approxHz < rate / 2))
        throw std::invalid_argument("RefineFrequency needs a frequency between 0 and half the rate");
    const double period = rate / approxHz;
    // A tenth of a second, or eight periods if that is longer: 4800 samples for 440 Hz at 48000,
    // but 9600 for 40 Hz. Halving a block that is too long keeps at least two in the buffer, as a
    // slope needs two points.
    std::size_t block = static_cast<std::size_t>(std::max(0.1 * rate, 8.0 * period));
    if (block * 2 > samples.size())
        block = samples.size() / 2;
    // Fewer than four periods per block cannot separate the fundamental from its neighbours.
    if (static_cast<double>(block) < 4.0 * period)
        return approxHz;
    // The hop limits how wrong approxHz may be, since the phase must turn less than half a cycle
    // between blocks. A hop of 2400 samples at 48000 allows just under 10 Hz.
    const std::size_t hop = block / 2;
    std::vector<double> window(block);
    for (std::size_t k = 0; k < block; ++k)
        window[k] = Hann(k, block);

    double hz = approxHz;
    // Each round demodulates with the corrected frequency, so the remaining phase drift shrinks
    // until the correction is negligible.
    for (int iteration = 0; iteration < 4; ++iteration) {
        std::vector<std::complex<double>> values;
        std::vector<double> centres;
        for (std::size_t start = 0; start + block <= samples.size(); start += hop) {
            std::complex<double> sum = 0.0;
            // The rotor takes the index in the whole buffer, not in the block. That gives all
            // blocks one phase reference, so only the frequency error makes their phases differ.
            for (std::size_t k = 0; k < block; ++k)
                sum += window[k] * static_cast<double>(samples[start + k]) * Rotor(hz, rate, start + k);
            values.push_back(sum);
            // The window is symmetric, so a block's phase belongs to its middle sample.
            centres.push_back(static_cast<double>(start) + 0.5 * static_cast<double>(block - 1));
        }
        double strongest = 0.0;
        for (const auto& v : values)
            strongest = std::max(strongest, std::abs(v));
        if (strongest == 0.0)
            return approxHz;

        // Unwrap the phase over blocks that carry the tone, then fit a weighted line:
        // its slope is the offset of the true frequency from the one demodulated with.
        double sw = 0, st = 0, sp = 0, stt = 0, stp = 0;
        double previous = 0.0, unwrapped = 0.0;
        bool first = true;
        for (std::size_t b = 0; b < values.size(); ++b) {
            double magnitude = std::abs(values[b]);
            // Blocks 60 dB below the strongest, such as silence around the tone, have a phase that
            // says nothing about it.
            if (magnitude < 1e-3 * strongest)
                continue;
            double phase = std::arg(values[b]);
            if (first) {
                unwrapped = phase;
                first = false;
            } else {
                // Takes the shortest way round the circle: going from 3.0 to -3.0 radians counts
                // as +0.28, not -6.
                double step = std::remainder(phase - previous, kTwoPi);
                unwrapped += step;
            }
            previous = phase;
            double w = magnitude * magnitude;
            double t = centres[b];
            sw += w;
            st += w * t;
            sp += w * unwrapped;
            stt += w * t * t;
            stp += w * t * unwrapped;
        }
        // A line needs blocks at different times; without that spread the last estimate stands.
        double denominator = sw * stt - st * st;
        if (!(denominator > 0.0))
            return hz;
        double slope = (sw * stp - st * sp) / denominator; // radians per sample
        // Radians per sample become hertz: a slope of 0.001 at 48000 is an offset of about 7.6 Hz.
        double offset = slope * rate / kTwoPi;
        hz += offset;
        if (std::abs(offset) < hz * 1e-12)
            break;
    }
    return hz;
}

double EstimateFrequency(Samples samples, double rate, double minHz, double maxHz)
{
    double coarse = CoarseFrequency(samples, rate, minHz, maxHz);
    if (coarse <= 0.0)
        throw std::runtime_error("no steady pitch found");
    return RefineFrequency(samples, rate, coarse);
}

double PartialAmplitude(Samples samples, double rate, double hz)
{
    if (samples.empty())
        return 0.0;
    std::complex<double> sum = 0.0;
    double weight = 0.0;
    for (std::size_t n = 0; n < samples.size(); ++n) {
        double w = Hann(n, samples.size());
        sum += w * static_cast<double>(samples[n]) * Rotor(hz, rate, n);
        weight += w;
    }
    // A real sinusoid splits evenly between positive and negative frequency, and the rotor picks
    // up one half, hence the factor of two. Dividing by the summed weights removes the window's
    // own gain.
    return 2.0 * std::abs(sum) / weight;
}

double NonPartialDb(Samples samples, double rate, double fundamentalHz)
{
    const std::size_t size = samples.size();
    if (size == 0 || !(fundamentalHz > 0))
        return 0.0;
    std::vector<double> window(size);
    double weight = 0.0;
    for (std::size_t n = 0; n < size; ++n) {
        window[n] = Hann(n, size);
        weight += window[n];
    }
    std::vector<double> rest(samples.begin(), samples.end());
    double fundamental = 0.0;
    for (int k = 1; k * fundamentalHz < rate / 2; ++k) {
        const double hz = k * fundamentalHz;
        std::complex<double> sum = 0.0;
        // Fits read the original samples, not the remainder, so the result for one partial does
        // not depend on those already removed.
        for (std::size_t n = 0; n < size; ++n)
            sum += window[n] * samples[n] * Rotor(hz, rate, n);
        const std::complex<double> amplitude = 2.0 * sum / weight;
        if (k == 1)
            fundamental = std::abs(amplitude);
        // The complex amplitude carries the phase as well, so the real part of its product with
        // the forward-turning rotor rebuilds the partial sample by sample.
        for (std::size_t n = 0; n < size; ++n)
            rest[n] -= (amplitude * std::conj(Rotor(hz, rate, n))).real();
    }
    // A mean square weighted by the squared window. A residue of 0.001 RMS beside a fundamental of
    // 0.5 gives 0.001 * 1.414 / 0.5 = 0.0028, about -51 dB.
    double energy = 0.0;
    double windowEnergy = 0.0;
    for (std::size_t n = 0; n < size; ++n) {
        energy += window[n] * window[n] * rest[n] * rest[n];
        windowEnergy += window[n] * window[n];
    }
    // Against the fundamental's RMS, amplitude over the square root of 2.
    return ToDb(std::sqrt(energy / windowEnergy) * std::sqrt(2.0) / fundamental);
}

Jump LargestJump(Samples samples, bool edgesFromSilence)
{
    Jump largest;
    if (samples.empty())
        return largest;
    if (edgesFromSilence)
        largest = {std::abs(static_cast<double>(samples.front())), 0};
    for (std::size_t n = 1; n < samples.size(); ++n) {
        double jump = std::abs(static_cast<double>(samples[n]) - samples[n - 1]);
        // The strict comparison reports the earliest of equal jumps.
        if (jump > largest.size)
            largest = {jump, n};
    }
    // The final drop to silence is reported at samples.size(), which is a position and not a valid
    // subscript.
    if (edgesFromSilence && std::abs(static_cast<double>(samples.back())) > largest.size)
        largest = {std::abs(static_cast<double>(samples.back())), samples.size()};
    return largest;
}

std::vector<Click> FindClicks(Samples samples, double rate, const ClickOptions& options)
{
    // Padded with silence; without edgesFromSilence the padding is only never looked at.
    const std::size_t pad = 2;
    std::vector<double> x(samples.size() + 2 * pad, 0.0);
    std::copy(samples.begin(), samples.end(), x.begin() + pad);
    // Second differences: small for anything band-limited, large at a break.
    const std::size_t size = x.size();
    // Without the edges the range is narrowed so that neither neighbour of a tested sample lies in
    // the padding.
    const std::size_t first = options.edgesFromSilence ? 1 : pad + 1;
    const std::size_t last = options.edgesFromSilence ? size - 1 : size - pad - 1; // exclusive
    std::vector<double> d2(size, 0.0);
    for (std::size_t n = first; n < last; ++n)
        d2[n] = std::abs(x[n + 1] - 2.0 * x[n] + x[n - 1]);

    // The neighbourhood's level is its largest second difference, not its RMS: a bright
    // periodic tone has one sharp peak per period, and every such peak has equals nearby
    // as long as the neighbourhood spans more than a period.
    constexpr std::size_t kGuard = 3; // the click's own samples are left out
    // At 48000 samples a second and 0.025 s, half is 1200 and width 1197. The lower bound of 12
    // keeps width positive for tiny windows or rates.
    const auto half = std::max<std::size_t>(4 * kGuard, static_cast<std::size_t>(options.windowSeconds * rate));
    const std::size_t width = half - kGuard;
    // tail[e]: the largest d2 in (e - width, e].
    std::vector<double> tail(size, 0.0);
    // Holds indices whose d2 values fall from head to back, so the head is the maximum of the
    // current window. Each index enters and leaves at most once, which makes the pass linear
    // however wide the window is.
    std::vector<std::size_t> queue(size);
    std::size_t head = 0, back = 0;
    for (std::size_t e = 0; e < size; ++e) {
        while (back > head && d2[queue[back - 1]] <= d2[e])
            --back;
        queue[back++] = e;
        // One removal per step is enough, as the window advances by one sample at a time.
        if (queue[head] + width <= e)
            ++head;
        tail[e] = d2[queue[head]];
    }

    std::vector<Click> clicks;
    for (std::size_t n = 1; n + 1 < size; ++n) {
        const double value = d2[n];
        if (value < options.floor)
            continue;
        // The left side covers n - half to n - 4 and the right side n + 4 to n + half, so the two
        // are symmetric around the guarded samples.
        double local = n > kGuard ? tail[n - kGuard - 1] : 0.0;
        if (n + half < size) {
            local = std::max(local, tail[n + half]);
        } else {
            // Near the end the right-hand window would pass the last entry of tail, so what
            // remains is scanned directly.
            for (std::size_t m = n + kGuard + 1; m < size; ++m)
                local = std::max(local, d2[m]);
        }
        // With nothing but zeros around it, a value that reached the floor counts as infinitely
        // strong.
        const double strength = local > 0.0 ? value / local : std::numeric_limits<double>::infinity();
        if (strength < options.ratio)
            continue;
        // Removes the padding offset; a hit in the leading padding becomes 0, and one at the far
        // end is at most samples.size().
        const std::size_t index = std::min(n > pad ? n - pad : 0, samples.size());
        // One break raises several neighbouring second differences. Indices never decrease here,
        // so the unsigned subtraction cannot wrap.
        if (!clicks.empty() && index - clicks.back().index <= 2 * kGuard) {
            if (strength > clicks.back().strength)
                clicks.back() = {index, strength};
        } else {
            clicks.push_back({index, strength});
        }
    }
    return clicks;
}

} // namespace vtest
