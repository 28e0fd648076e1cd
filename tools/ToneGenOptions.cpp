/*
 * Turns tonegen's arguments into a ToneGenOptions and holds the help text. Parse starts from the
 * struct's defaults and goes through the arguments once, setting a field for each option, so the
 * last of a repeated option wins. Values are checked as they are read, and a refused one is thrown
 * as std::invalid_argument. Whether --out was given can only be settled after the loop.
 */
#include "ToneGenOptions.h"

#include <charconv>
#include <cmath>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace {

// The whole text must be a number: "440Hz" stops at the H and is refused. "inf" parses as a
// double, so it takes the isfinite test to refuse it.
double ParseNumber(std::string_view option, std::string_view text)
{
    double value = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (text.empty() || ec != std::errc() || ptr != end || !std::isfinite(value))
        throw std::invalid_argument(std::string(option) + " expects a number, got '" + std::string(text) + "'");
    return value;
}

} // namespace

ToneGenOptions ToneGenOptions::Parse(std::span<const std::string_view> args)
{
    ToneGenOptions options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string_view arg = args[i];
        if (arg == "--help" || arg == "-h") {
            // Parsing goes on after --help, so a bad option later in the line still throws.
            options.help = true;
            continue;
        }
        // Both "--a4 442" and "--a4=442" are accepted.
        std::string_view name = arg;
        std::string_view value;
        // Kept apart from value so that "--out=" counts as an empty value and does not take the
        // next argument instead.
        bool hasValue = false;
        // Only the first equals sign splits, so "--out=a=b" names the directory "a=b".
        if (auto eq = arg.find('='); arg.starts_with("--") && eq != std::string_view::npos) {
            name = arg.substr(0, eq);
            value = arg.substr(eq + 1);
            hasValue = true;
        }
        // May move i to the next argument, so each branch calls it just once. That argument is
        // taken as the value even if it starts with a dash.
        auto takeValue = [&]() -> std::string_view {
            if (hasValue)
                return value;
            if (i + 1 >= args.size())
                throw std::invalid_argument(std::string(name) + " needs a value");
            return args[++i];
        };

        if (name == "--a4") {
            std::string_view text = takeValue();
            double a4 = ParseNumber(name, text);
            // The same limits as in StringTuning's constructor, checked here first so that the
            // message can name the option and repeat the value as typed.
            if (!(a4 >= StringTuning::kMinA4 && a4 <= StringTuning::kMaxA4)) {
                std::ostringstream message;
                message << "--a4 must be between " << StringTuning::kMinA4 << " and " << StringTuning::kMaxA4
                        << " Hz, got " << text;
                throw std::invalid_argument(message.str());
            }
            options.a4 = a4;
        } else if (name == "--temperament") {
            std::string_view text = takeValue();
            if (text == "just")
                options.temperament = Temperament::Just;
            else if (text == "equal")
                options.temperament = Temperament::Equal;
            else
                throw std::invalid_argument("--temperament must be 'just' or 'equal', got '" + std::string(text) + "'");
        } else if (name == "--timbre") {
            std::string_view text = takeValue();
            if (text == "violin")
                options.tone.timbre = Timbre::Violin;
            else if (text == "saw")
                options.tone.timbre = Timbre::Saw;
            else if (text == "sine")
                options.tone.timbre = Timbre::Sine;
            else
                throw std::invalid_argument("--timbre must be 'violin', 'saw' or 'sine', got '" + std::string(text)
                                            + "'");
        } else if (name == "--seconds") {
            std::string_view text = takeValue();
            double seconds = ParseNumber(name, text);
            // Both ends are accepted. The upper limit is tighter than the hour that ToneSynth
            // itself allows.
            if (!(seconds >= 1.0 && seconds <= 600.0))
                throw std::invalid_argument("--seconds must be between 1 and 600, got " + std::string(text));
            options.tone.seconds = seconds;
        } else if (name == "--out") {
            std::string_view text = takeValue();
            // Without this, an empty value would be reported at the end as if --out had not been
            // given.
            if (text.empty())
                throw std::invalid_argument("--out needs a directory");
            options.outDir = std::filesystem::path(std::string(text));
        } else {
            throw std::invalid_argument("unknown option '" + std::string(arg) + "' (see --help)");
        }
    }
    // --help lifts the need for --out, wherever it stands in the line.
    if (!options.help && options.outDir.empty())
        throw std::invalid_argument("--out DIR is required (see --help)");
    return options;
}

std::string ToneGenOptions::Usage()
{
    // The ranges and defaults are typed out here, so a change to kMinA4, kMaxA4 or a default value
    // must be repeated in this text.
    return "Usage: tonegen [--a4 HZ] [--temperament just|equal] [--timbre violin|saw|sine]\n"
           "               [--seconds S] --out DIR\n"
           "\n"
           "Writes the reference tones of the four open violin strings to DIR/g.wav, d1.wav,\n"
           "a1.wav and e2.wav (48 kHz, 16-bit, mono).\n"
           "\n"
           "  --a4 HZ           pitch of the A string, 392 to 466 (default 440)\n"
           "  --temperament T   just: pure 3:2 fifths from A, as violinists tune (default);\n"
           "                    equal: equal-tempered fifths\n"
           "  --timbre T        violin (default), saw or sine\n"
           "  --seconds S       length of each tone, 1 to 600 (default 10)\n"
           "  --out DIR         directory to write to (created if missing)\n"
           "  --help            show this text\n";
}
