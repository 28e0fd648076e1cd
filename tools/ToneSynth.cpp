#include "ToneSynth.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <stdexcept>

namespace {

constexpr double kPi = std::numbers::pi;

// A loose picture of a violin body: the air and main wood resonances near 280 and 480 Hz
// and the bridge hill near 2.5 kHz, with the bowed-string spectrum falling off above 5 kHz.
// It only colours the sawtooth a little; every partial stays well audible.
double ViolinBodyGainDb(double hz)
{
    auto bump = [hz](double centreHz, double widthOctaves, double db) {
        double x = std::log2(hz / centreHz) / widthOctaves;
        return db * std::exp(-0.5 * x * x);
    };
    double gain = bump(280.0, 0.25, 4.0) + bump(480.0, 0.3, 3.0) + bump(2500.0, 0.5, 6.0);
    if (hz > 5000.0)
        gain -= 12.0 * std::log2(hz / 5000.0);
    return gain;
}

} // namespace

ToneSynth::ToneSynth(const ToneSettings& settings)
    : settings_(settings)
{
    if (settings.sampleRate < 8000 || settings.sampleRate > 384000)
        throw std::invalid_argument("sample rate must be between 8000 and 384000 Hz");
    if (!(settings.attackSeconds >= 0.0) || !(settings.releaseSeconds >= 0.0))
        throw std::invalid_argument("attack and release must not be negative");
    if (!(settings.seconds > settings.attackSeconds + settings.releaseSeconds) || settings.seconds > 3600.0)
        throw std::invalid_argument("tone length must exceed attack plus release and be at most an hour");
    if (!(settings.peakDbfs <= 0.0 && settings.peakDbfs >= -60.0))
        throw std::invalid_argument("peak level must be between -60 and 0 dBFS");
}

std::vector<double> ToneSynth::PartialAmplitudes(double frequency) const
{
    if (settings_.timbre == Timbre::Sine)
        return {1.0};
    double limit = std::min(kHighestPartialHz, 0.45 * settings_.sampleRate);
    int count = std::clamp(static_cast<int>(limit / frequency), 1, kMaxPartials);
    std::vector<double> amplitudes;
    for (int n = 1; n <= count; ++n) {
        double amplitude = 1.0 / n;
        if (settings_.timbre == Timbre::Violin)
            amplitude *= std::pow(10.0, ViolinBodyGainDb(n * frequency) / 20.0);
        amplitudes.push_back(amplitude);
    }
    return amplitudes;
}

std::vector<std::int16_t> ToneSynth::Render(double frequency) const
{
    const double rate = settings_.sampleRate;
    if (!(frequency >= 20.0 && frequency < rate / 2))
        throw std::invalid_argument("tone frequency must lie between 20 Hz and half the sample rate");

    const std::vector<double> amplitudes = PartialAmplitudes(frequency);
    const std::size_t partials = amplitudes.size();
    // All partials start in sine phase, as in the sawtooth-like force a bowed string puts
    // on the bridge; of the fixed phase sets tried this one also gave the lowest crest
    // factor, so the tone is loudest for its peak.
    std::vector<std::complex<double>> coefficients;
    for (double amplitude : amplitudes)
        coefficients.emplace_back(amplitude, 0.0);

    const auto length = static_cast<std::size_t>(std::llround(settings_.seconds * rate));
    std::vector<double> steady(length);
    double peak = 0.0;
    for (std::size_t n = 0; n < length; ++n) {
        // The phase comes from the sample index each time, never from a running sum, so
        // the pitch is exact to double precision over the whole file.
        double cycles = frequency * static_cast<double>(n) / rate;
        cycles -= std::floor(cycles);
        const std::complex<double> z = std::polar(1.0, 2.0 * kPi * cycles);
        std::complex<double> zk = z;
        double value = 0.0;
        for (std::size_t k = 0; k < partials; ++k) {
            value += (coefficients[k] * zk).imag();
            zk *= z;
        }
        steady[n] = value;
        peak = std::max(peak, std::abs(value));
    }

    const double gain = std::pow(10.0, settings_.peakDbfs / 20.0) * 32767.0 / peak;
    const auto attack = static_cast<std::size_t>(std::llround(settings_.attackSeconds * rate));
    const auto release = static_cast<std::size_t>(std::llround(settings_.releaseSeconds * rate));
    std::vector<std::int16_t> samples(length);
    for (std::size_t n = 0; n < length; ++n) {
        double envelope = 1.0;
        if (n < attack)
            envelope *= 0.5 - 0.5 * std::cos(kPi * static_cast<double>(n) / static_cast<double>(attack));
        const std::size_t fromEnd = length - 1 - n;
        if (fromEnd < release)
            envelope *= 0.5 - 0.5 * std::cos(kPi * static_cast<double>(fromEnd) / static_cast<double>(release));
        samples[n] = static_cast<std::int16_t>(std::lround(steady[n] * gain * envelope));
    }
    return samples;
}

std::pair<std::uint32_t, std::uint32_t> ToneSynth::SteadyLoop(double frequency) const
{
    const double rate = settings_.sampleRate;
    if (!(frequency >= 20.0 && frequency < rate / 2))
        throw std::invalid_argument("tone frequency must lie between 20 Hz and half the sample rate");
    const auto length = static_cast<std::size_t>(std::llround(settings_.seconds * rate));
    const auto start = static_cast<std::size_t>(std::llround(settings_.attackSeconds * rate));
    const auto release = static_cast<std::size_t>(std::llround(settings_.releaseSeconds * rate));
    const double longest = std::min(4 * rate, static_cast<double>(length - release - start));
    // The periods' length is exact to double precision; the loop's only error is how far the
    // frames it holds are from a whole number of them. A ten-thousandth of a frame moves even
    // the highest partial by far less than a step of the 16-bit samples.
    double bestFrames = 0;
    double bestError = 1.0;
    for (int periods = 1; periods * rate / frequency <= longest; ++periods) {
        const double frames = periods * rate / frequency;
        const double error = std::abs(frames - std::round(frames));
        if (error < bestError) {
            bestError = error;
            bestFrames = std::round(frames);
        }
        if (error < 1e-4)
            break;
    }
    if (bestFrames < 1)
        throw std::invalid_argument("the tone is too short for a loop over its steady part");
    return {static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(start + bestFrames - 1)};
}
