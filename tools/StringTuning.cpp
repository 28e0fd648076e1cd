/*
 * Works out the four open strings' frequencies from the A string, once its range has been checked.
 */
#include "StringTuning.h"

#include <cmath>
#include <sstream>
#include <stdexcept>

StringTuning::StringTuning(double a4, Temperament temperament)
{
    // Written so that NaN fails the check too.
    if (!(a4 >= kMinA4 && a4 <= kMaxA4)) {
        std::ostringstream message;
        message << "A4 must be between " << kMinA4 << " and " << kMaxA4 << " Hz, got " << a4;
        throw std::invalid_argument(message.str());
    }
    double g = 0, d = 0, e = 0;
    if (temperament == Temperament::Just) {
        // G is two fifths below A: (2/3)² = 4/9.
        g = a4 * 4.0 / 9.0;
        d = a4 * 2.0 / 3.0;
        e = a4 * 3.0 / 2.0;
    } else {
        // A fifth is 7 semitones, so G lies 14 below A.
        g = a4 * std::exp2(-14.0 / 12.0);
        d = a4 * std::exp2(-7.0 / 12.0);
        e = a4 * std::exp2(7.0 / 12.0);
    }
    strings_ = {{{"G", "g.wav", g}, {"D", "d1.wav", d}, {"A", "a1.wav", a4}, {"E", "e2.wav", e}}};
}
