/*
 * Derives the strings' frequencies from A4 and converts tunings to and from text. A frequency is
 * computed on each call from A4 and a factor per string, with strings numbered 0 to 3 in both
 * tables. ParseA4 and FormatA4 both count in whole tenths of a hertz, so a pitch with one decimal
 * survives being written and read back.
 */
#include "Tuning.h"

#include <cmath>
#include <string>

namespace {

// Each string's distance from A4: in pure fifths as a ratio, in equal temperament in semitones.
constexpr std::array<double, Tuning::kStringCount> kPureRatio{4.0 / 9.0, 2.0 / 3.0, 1.0, 3.0 / 2.0};
// A fifth is 7 semitones here and 3/2 above. G lies two fifths below A, hence -14 here and 2/3 *
// 2/3 = 4/9 there.
constexpr std::array<int, Tuning::kStringCount> kSemitones{-14, -7, 0, 7};

} // namespace

double Tuning::StringFrequency(int string) const
{
    // A negative number becomes a huge index, so at() throws std::out_of_range for it, as it does
    // for 4.
    const auto i = static_cast<std::size_t>(string);
    if (Temperament == TTemperament::Pure)
        return A4 * kPureRatio.at(i);
    // With A4 = 440 the E is 440 * 2^(7/12), about 659.26 Hz, against 660 Hz in pure fifths.
    return A4 * std::exp2(kSemitones.at(i) / 12.0);
}

double Tuning::NominalFrequency(int string)
{
    return kDefaultA4 * kPureRatio.at(static_cast<std::size_t>(string));
}

String Tuning::FormatA4(double a4)
{
    // 415.5 becomes 4155, split into "415" and ".5"; 442 becomes 4420 and gets no decimal.
    const long tenths = std::lround(a4 * 10);
    std::string text = std::to_string(tenths / 10);
    if (tenths % 10 != 0)
        text.append(".").append(std::to_string(tenths % 10));
    return String(text);
}

String Tuning::CaptionSuffix(bool chinese) const
{
    if (!ShowsInCaption())
        return String();
    String suffix = String(u" \u2014 A = ") + FormatA4(A4) + " Hz";
    if (Temperament == TTemperament::Equal)
        suffix += chinese ? String(u"\uFF0C\u5341\u4E8C\u5E73\u5747\u5F8B") : String(", equal temperament");
    return suffix;
}

std::optional<double> Tuning::ParseA4(const String& text)
{
    // Digits, then at most one decimal: "442", "415.5". Nothing else, not even spaces or a
    // leading zero.
    const std::u16string& s = text.u16();
    if (s.empty() || s[0] == u'0')
        return std::nullopt;
    std::size_t i = 0;
    long whole = 0;
    // Stopping at four digits keeps whole small however long the text is; a fifth digit stays
    // unread and fails the length check below.
    while (i < s.size() && s[i] >= u'0' && s[i] <= u'9' && i < 4)
        whole = whole * 10 + (s[i++] - u'0');
    if (i == 0)
        return std::nullopt;
    long tenths = whole * 10;
    if (i < s.size() && s[i] == u'.') {
        // The length test comes first, so s[i + 1] exists when it is read. It refuses both "442."
        // and "442.55".
        if (i + 2 != s.size() || s[i + 1] < u'0' || s[i + 1] > u'9')
            return std::nullopt;
        tenths += s[i + 1] - u'0';
        i += 2;
    }
    if (i != s.size())
        return std::nullopt;
    // "440.0" gives 4400 / 10.0, exactly 440, so it compares equal to the default in
    // ShowsInCaption.
    const double a4 = tenths / 10.0;
    if (a4 < kMinA4 || a4 > kMaxA4)
        return std::nullopt;
    return a4;
}

std::optional<TTemperament> Tuning::ParseTemperament(const String& text)
{
    if (text == String("pure"))
        return TTemperament::Pure;
    if (text == String("equal"))
        return TTemperament::Equal;
    return std::nullopt;
}

const char* Tuning::TemperamentName(TTemperament temperament)
{
    return temperament == TTemperament::Equal ? "equal" : "pure";
}
