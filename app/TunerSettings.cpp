/*
 * Reads the remembered tuning from a settings file and writes it back as text under one section.
 * Load starts from the default tuning and replaces just the values that parse, so one bad value
 * does not cost the others. The problems met on the way are gathered in a list and folded into a
 * single note at the end.
 */
#include "TunerSettings.h"

#include <string>
#include <vector>

namespace {

// A value as the note quotes it: a broken file may hold anything, at any length.
std::string Quoted(const String& value)
{
    constexpr std::size_t kLongest = 24;
    const String shown = value.Length() > kLongest ? value.SubString(0, kLongest) + "..." : value;
    return std::string("'").append(shown.ToUtf8()).append("'");
}

// Load and Save share these names; after a change to one, values already stored under the old name
// count as missing.
const String kSection = "Tuning";
const String kA4 = "A4";
const String kTemperament = "Temperament";
const String kHold = "Hold";

} // namespace

TunerSettings::TunerSettings()
    : TunerSettings(SettingsFile::UserFile("Violin Tuner", "settings.ini"))
{
}

TunerSettings::TunerSettings(String fileName)
    : file_(std::move(fileName))
{
}

Tuning TunerSettings::Load(std::string& note)
{
    Tuning tuning;
    note.clear();
    // With no file name the result is the default tuning and the note stays empty.
    if (file_.FileName().IsEmpty())
        return tuning;
    // The file's own problems lead the list, so they come first in the note, and the values are
    // still looked up after them.
    std::vector<std::string> problems = file_.Load();
    if (const auto a4 = file_.ReadString(kSection, kA4)) {
        if (const auto value = Tuning::ParseA4(*a4))
            tuning.A4 = *value;
        else
            problems.push_back("A4 " + Quoted(*a4) + " is not a pitch from 392 to 494 Hz");
    }
    if (const auto temperament = file_.ReadString(kSection, kTemperament)) {
        if (const auto value = Tuning::ParseTemperament(*temperament))
            tuning.Temperament = *value;
        else
            problems.push_back("Temperament " + Quoted(*temperament) + " is neither pure nor equal");
    }
    if (const auto hold = file_.ReadString(kSection, kHold)) {
        // The match is exact, so "True" or "1" is reported and Hold keeps its default, false.
        if (*hold == String("true") || *hold == String("false"))
            tuning.Hold = *hold == String("true");
        else
            problems.push_back("Hold " + Quoted(*hold) + " is neither true nor false");
    }
    if (!problems.empty()) {
        note = file_.FileName().ToUtf8() + ":";
        // With five problems, three are spelled out and "; and 2 more" stands for the rest.
        constexpr std::size_t kShown = 3;
        for (std::size_t i = 0; i < problems.size() && i < kShown; ++i)
            note += (i ? "; " : " ") + problems[i];
        if (problems.size() > kShown)
            note += "; and " + std::to_string(problems.size() - kShown) + " more";
        note += "; using the default for what cannot be read";
    }
    return tuning;
}

void TunerSettings::Save(const Tuning& tuning)
{
    file_.WriteString(kSection, kA4, Tuning::FormatA4(tuning.A4));
    file_.WriteString(kSection, kTemperament, Tuning::TemperamentName(tuning.Temperament));
    file_.WriteString(kSection, kHold, tuning.Hold ? "true" : "false");
    file_.UpdateFile();
}
