#pragma once

#include "core/String.h"

#include <array>
#include <optional>

enum class TTemperament { Pure, Equal };

// What the player has chosen to tune to: the pitch of A4, how the other open strings stand to
// it, and whether a tone keeps sounding until it is stopped.
struct Tuning {
    static constexpr double kMinA4 = 392;
    static constexpr double kMaxA4 = 494;
    static constexpr double kDefaultA4 = 440;
    static constexpr int kStringCount = 4;

    double A4 = kDefaultA4;
    TTemperament Temperament = TTemperament::Pure;
    bool Hold = false;

    // The open strings from the lowest: G3, D4, A4, E5.
    double StringFrequency(int string) const;
    // The string's pitch at the default tuning, pure fifths from A = 440 Hz.
    static double NominalFrequency(int string);

    // Whether the A or the temperament differs from the default (hold does not show).
    bool ShowsInCaption() const { return A4 != kDefaultA4 || Temperament != TTemperament::Pure; }
    // What follows the window's own caption while it differs: " — A = 442 Hz" or
    // " — A = 415.5 Hz, equal temperament"; empty at the default.
    String CaptionSuffix(bool chinese) const;

    // "442" or "415.5": one decimal only where the A has one.
    static String FormatA4(double a4);
    // A pitch of A4 written with at most one decimal and within the range; nothing otherwise.
    static std::optional<double> ParseA4(const String& text);
    // "pure" or "equal"; nothing otherwise.
    static std::optional<TTemperament> ParseTemperament(const String& text);
    static const char* TemperamentName(TTemperament temperament);

    friend bool operator==(const Tuning&, const Tuning&) = default;
};
