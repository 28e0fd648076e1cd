#pragma once

#include <cstdint>
#include <utility>
#include <vector>

enum class Timbre {
    Violin, // sawtooth-like bowed-string spectrum shaped by a loose violin-body response
    Saw, // plain band-limited sawtooth (1/n partials)
    Sine, // the fundamental alone
};

struct ToneSettings {
    int sampleRate = 48000;
    double seconds = 10.0;
    double attackSeconds = 0.12;
    double releaseSeconds = 0.25;
    double peakDbfs = -4.0;
    Timbre timbre = Timbre::Violin;
};

// Renders steady reference tones: exact integer partials, no vibrato, raised-cosine
// attack and release that start and end at exactly zero, normalised to a fixed peak.
// The output depends only on the settings and the frequency, so every build writes
// byte-identical files.
class ToneSynth {
public:
    // Partials are kept below this frequency (and below 0.45 of the sample rate).
    static constexpr double kHighestPartialHz = 12000.0;
    static constexpr int kMaxPartials = 60;

    // Throws std::invalid_argument for settings that cannot make a tone.
    explicit ToneSynth(const ToneSettings& settings);

    const ToneSettings& Settings() const { return settings_; }

    // Linear amplitude of partial n at index n - 1, before normalisation.
    std::vector<double> PartialAmplitudes(double frequency) const;

    // The first and last frame (included) of a loop over whole periods of the tone's steady
    // part, from the end of the attack: the shortest span within a ten-thousandth of a frame of a
    // whole number of periods, else the one of up to 4 s that comes nearest. Throws std::invalid_argument as Render
    // does.
    std::pair<std::uint32_t, std::uint32_t> SteadyLoop(double frequency) const;

    // 16-bit samples of the whole tone. Throws std::invalid_argument when the frequency is
    // not between 20 Hz and the Nyquist frequency.
    std::vector<std::int16_t> Render(double frequency) const;

private:
    ToneSettings settings_;
};
