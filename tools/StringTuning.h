#pragma once

#include <array>
#include <string>

// How the four open strings are derived from the A string.
enum class Temperament {
    Just, // pure 3:2 fifths from A, as violinists tune by ear
    Equal, // equal-tempered fifths (2^(7/12)), as a piano or keyboard has them
};

// One open violin string and the file its reference tone is written to.
struct OpenString {
    std::string name; // "G", "D", "A", "E"
    std::string fileName; // "g.wav", "d1.wav", "a1.wav", "e2.wav" (Helmholtz names)
    double frequency = 0; // Hz
};

class StringTuning {
public:
    // The accepted range for the A string: a little below baroque pitch to a little above
    // the highest orchestral pitch in use.
    static constexpr double kMinA4 = 392.0;
    static constexpr double kMaxA4 = 466.0;

    // Throws std::invalid_argument when a4 lies outside [kMinA4, kMaxA4].
    StringTuning(double a4, Temperament temperament);

    // G3, D4, A4, E5 in that order.
    const std::array<OpenString, 4>& Strings() const { return strings_; }

private:
    std::array<OpenString, 4> strings_;
};
