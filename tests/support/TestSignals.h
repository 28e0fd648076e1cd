#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <initializer_list>
#include <numbers>
#include <random>
#include <vector>

// Synthetic signals of known content for the measuring tests.
namespace testsignals {

constexpr double kRate = 48000.0;

// Sum of partials n * hz with the given amplitudes, phase from the sample index in double
// precision, with raised-cosine fades (none when fadeSeconds is 0).
inline std::vector<float> Harmonic(double hz, const std::vector<double>& amplitudes, double seconds,
                                   double fadeSeconds = 0.05, double phase = 0.0, double rate = kRate)
{
    const auto length = static_cast<std::size_t>(std::llround(seconds * rate));
    const auto fade = static_cast<std::size_t>(std::llround(fadeSeconds * rate));
    std::vector<float> out(length);
    for (std::size_t n = 0; n < length; ++n) {
        double cycles = hz * static_cast<double>(n) / rate;
        cycles -= std::floor(cycles);
        double value = 0.0;
        for (std::size_t k = 0; k < amplitudes.size(); ++k)
            value += amplitudes[k] * std::sin(2.0 * std::numbers::pi * (static_cast<double>(k + 1) * cycles) + phase);
        double envelope = 1.0;
        if (n < fade)
            envelope = 0.5 - 0.5 * std::cos(std::numbers::pi * static_cast<double>(n) / static_cast<double>(fade));
        if (length - 1 - n < fade)
            envelope *= 0.5
                - 0.5 * std::cos(std::numbers::pi * static_cast<double>(length - 1 - n) / static_cast<double>(fade));
        out[n] = static_cast<float>(value * envelope);
    }
    return out;
}

inline std::vector<float> Sine(double hz, double amplitude, double seconds, double fadeSeconds = 0.05,
                               double phase = 0.0)
{
    return Harmonic(hz, {amplitude}, seconds, fadeSeconds, phase);
}

// 1/n partials up to 12 kHz, the brightest kind of tone the tuner plays.
inline std::vector<double> SawAmplitudes(double hz, double amplitude)
{
    std::vector<double> amplitudes;
    for (int n = 1; n * hz < 12000.0; ++n)
        amplitudes.push_back(amplitude / n);
    return amplitudes;
}

inline std::vector<float> Silence(double seconds)
{
    return std::vector<float>(static_cast<std::size_t>(std::llround(seconds * kRate)), 0.0f);
}

// The parts one after another.
inline std::vector<float> Concat(std::initializer_list<std::vector<float>> parts)
{
    std::size_t total = 0;
    for (const auto& part : parts)
        total += part.size();
    std::vector<float> out;
    out.reserve(total);
    for (const auto& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

// Gaussian noise of the given RMS from a fixed seed, added in place.
inline void AddNoise(std::vector<float>& signal, double rms, unsigned seed = 1)
{
    std::mt19937 generator(seed);
    std::normal_distribution<double> noise(0.0, rms);
    for (float& s : signal)
        s = static_cast<float>(s + noise(generator));
}

} // namespace testsignals
