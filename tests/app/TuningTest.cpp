/*
 * Checks the arithmetic and the text forms of a Tuning, with no window, sound or file involved.
 * Strings are counted from the lowest, 0 for G up to 3 for E, so A is string 2 and its frequency
 * is A4 itself. Each test walks a table of cases, and the expected values are written out rather
 * than computed, so they do not repeat the code under test.
 */
#include "Tuning.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The signed distance between two frequencies, 1200 to the octave and 0 for a match; both must be
// above zero. Being a ratio, it makes one tolerance equally strict for every string: 0.001 cents
// is about 0.0001 Hz at 196 Hz and 0.0004 Hz at 660 Hz.
double Cents(double got, double wanted)
{
    return 1200 * std::log2(got / wanted);
}

} // namespace

// Every open string at the usual pitches of A and both ends of the range, in both temperaments;
// the frequencies are the published ones (equal temperament at 440: G3 196.00, D4 293.66, E5 659.26).
TEST(Tuning, EachStringAtEachAInBothTemperaments)
{
    struct Case {
        double a4;
        // Neighbouring strings stand 3:2 apart: from A = 440, D is 440 * 2/3 = 293.3333, G is 440
        // * 4/9 = 195.5556 and E is 440 * 3/2 = 660.
        double pure[4];
        // Neighbouring strings stand seven semitones apart, a factor of 2^(7/12): from A = 440, E
        // is 659.2551 and D is 293.6648.
        double equal[4];
    } cases[] = {
        {392, {174.2222, 261.3333, 392.0000, 588.0000}, {174.6161, 261.6286, 392.0000, 587.3364}},
        {415, {184.4444, 276.6667, 415.0000, 622.5000}, {184.8615, 276.9793, 415.0000, 621.7974}},
        {440, {195.5556, 293.3333, 440.0000, 660.0000}, {195.9977, 293.6648, 440.0000, 659.2551}},
        {442, {196.4444, 294.6667, 442.0000, 663.0000}, {196.8886, 294.9996, 442.0000, 662.2517}},
        {466, {207.1111, 310.6667, 466.0000, 699.0000}, {207.5794, 311.0177, 466.0000, 698.2111}},
        {494, {219.5556, 329.3333, 494.0000, 741.0000}, {220.0520, 329.7054, 494.0000, 740.1637}},
    };
    for (const Case& c : cases) {
        for (int string = 0; string < Tuning::kStringCount; ++string) {
            const Tuning pure{c.a4, TTemperament::Pure, false};
            const Tuning equal{c.a4, TTemperament::Equal, false};
            EXPECT_NEAR(Cents(pure.StringFrequency(string), c.pure[string]), 0, 0.001) << c.a4 << " string " << string;
            EXPECT_NEAR(Cents(equal.StringFrequency(string), c.equal[string]), 0, 0.001)
                << c.a4 << " string " << string;
        }
    }
    // The nominal frequency is that of the default tuning, compared without a tolerance.
    for (int string = 0; string < Tuning::kStringCount; ++string)
        EXPECT_EQ(Tuning::NominalFrequency(string), Tuning{}.StringFrequency(string));
}

TEST(Tuning, CaptionShowsOnlyWhatDiffersFromTheDefault)
{
    struct Case {
        // As soon as either value differs, A is shown too, even at 440; the temperament is named
        // only when it is equal.
        Tuning tuning;
        const char* english;
    } cases[] = {
        {{440, TTemperament::Pure, false}, ""},
        {{440, TTemperament::Pure, true}, ""}, // hold does not show
        {{442, TTemperament::Pure, false}, " \u2014 A = 442 Hz"},
        {{440, TTemperament::Equal, false}, " \u2014 A = 440 Hz, equal temperament"},
        {{415.5, TTemperament::Equal, false}, " \u2014 A = 415.5 Hz, equal temperament"},
        {{494, TTemperament::Pure, false}, " \u2014 A = 494 Hz"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.tuning.CaptionSuffix(false).ToUtf8(), c.english) << c.english;
    // The argument true selects the Chinese wording, which has a full-width comma with no space
    // after it.
    EXPECT_EQ(Tuning({440, TTemperament::Equal, false}).CaptionSuffix(true).ToUtf8(),
              " \u2014 A = 440 Hz\uFF0C\u5341\u4E8C\u5E73\u5747\u5F8B");
}

TEST(Tuning, ParsesAPitchOfAWithAtMostOneDecimalWithinTheRange)
{
    struct Case {
        const char* text;
        // No accepted pitch can be 0, so it is free to mark a refusal.
        double a4; // 0: refused
    } cases[] = {
        {"442", 442},
        {"392", 392},
        {"494", 494},
        {"415.5", 415.5},
        {"440.0", 440},
        {"391.9", 0},
        {"494.1", 0},
        {"391", 0},
        {"495", 0},
        {"0", 0},
        {"", 0},
        {"442.25", 0},
        {"442.", 0},
        {".5", 0},
        {"-440", 0},
        {"+440", 0},
        {" 442", 0},
        {"442 ", 0},
        {"4.4e2", 0},
        {"442Hz", 0},
        {"nan", 0},
        {"inf", 0},
        {"0442", 0},
        {"99999999999999999999", 0},
        {"\xd9\xa4\xd9\xa4\xd9\xa2", 0}, // Arabic-Indic digits
    };
    for (const Case& c : cases) {
        const std::optional<double> got = Tuning::ParseA4(c.text);
        // The optional is compared as a whole, so an unexpected refusal fails the check instead of
        // reading an empty optional.
        if (c.a4 == 0)
            EXPECT_FALSE(got) << c.text;
        else
            EXPECT_EQ(got, c.a4) << c.text;
    }
    // A whole number is written without a decimal, and both results are texts that ParseA4 takes
    // back.
    EXPECT_EQ(Tuning::FormatA4(442).ToUtf8(), "442");
    EXPECT_EQ(Tuning::FormatA4(415.5).ToUtf8(), "415.5");
    EXPECT_EQ(Tuning::ParseTemperament("equal"), TTemperament::Equal);
    EXPECT_EQ(Tuning::ParseTemperament("pure"), TTemperament::Pure);
    // The names are matched by case, and an empty one is refused rather than taken as the default.
    EXPECT_FALSE(Tuning::ParseTemperament("Equal"));
    EXPECT_FALSE(Tuning::ParseTemperament(""));
}
