/*
 * Turns the program's arguments into one value that either changes a remembered tuning or ends the
 * run with a message. Read gathers the arguments for Parse, which stops at the first mistake and
 * returns a fresh Error result, dropping the options read so far. A4 and Temperament stay empty
 * unless given, so Apply can tell an absent option from one that names the default. Action decides
 * what follows: Run goes on to Apply, and the other values go to Report.
 */
#include "CommandLine.h"

#include "core/SysUtils.h"
#include "forms/ConsoleMessage.h"
#include "forms/TApplication.h"

#include <string>

namespace {

const char* const kVersion = "1.0";

const char* const kUsage = "Usage: violin-tuner [--a4 HZ] [--temperament pure|equal] [--hold]\n"
                           "Plays the reference tones of the violin's open strings G, D, A and E.\n"
                           "\n"
                           "  --a4 HZ              tune to A4 = HZ, from 392 to 494 Hz, with at most one\n"
                           "                       decimal (440 by default)\n"
                           "  --temperament pure   the fifths pure, as violinists tune (the default)\n"
                           "  --temperament equal  the fifths of equal temperament, as a piano has them\n"
                           "  --hold               each tone sounds until it is stopped (Escape)\n"
                           "  --help               show this help and exit\n"
                           "  --version            show the version and exit\n"
                           "\n"
                           "The options hold for this run only; choices made in the window are remembered.";

CommandLine Failure(const std::string& what)
{
    CommandLine result;
    result.Action = CommandLine::Error;
    result.Message = String("violin-tuner: " + what + "\nTry 'violin-tuner --help' for more information.");
    return result;
}

} // namespace

CommandLine CommandLine::Read()
{
    std::vector<String> arguments;
    // By the ParamStr convention, index 0 is the program itself and ParamCount leaves it out,
    // hence the start at 1 and the inclusive end.
    for (int i = 1; i <= ParamCount(); ++i)
        arguments.push_back(ParamStr(i));
    return Parse(arguments);
}

CommandLine CommandLine::Parse(const std::vector<String>& arguments)
{
    CommandLine result;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        // Both "--a4 442" and "--a4=442".
        const std::u16string& argument = arguments[i].u16();
        // For "--a4=442" the sign is at 4, giving the name "--a4" and the value "442". Without a
        // sign, find returns npos and substr takes the whole argument as the name.
        const auto equals = argument.find(u'=');
        const String name = String(argument.substr(0, equals));
        const bool takesValue = name == String("--a4") || name == String("--temperament");
        std::optional<String> value;
        if (equals != std::u16string::npos) {
            // "--a4=" gives a value that is present but empty: it passes the check for a missing
            // value, and ParseA4 then refuses it.
            value = String(argument.substr(equals + 1));
        } else if (takesValue && i + 1 < arguments.size()) {
            // Moving i on keeps the value from being read as the next option. Whatever follows is
            // taken, so in "--a4 --hold" the pitch is "--hold", which ParseA4 refuses.
            value = arguments[++i];
        }
        if (takesValue && !value)
            return Failure(name.ToUtf8() + " needs a value");
        if (!takesValue && value)
            return Failure(std::string("'").append(name.ToUtf8()).append("' takes no value"));

        // The checks above leave value set for both options that dereference it. A repeated option
        // overwrites the earlier one: "--a4 442 --a4 415" gives 415.
        if (name == String("--a4")) {
            result.A4 = Tuning::ParseA4(*value);
            if (!result.A4)
                return Failure("--a4 '" + value->ToUtf8() + "' is not a pitch from "
                               + Tuning::FormatA4(Tuning::kMinA4).ToUtf8() + " to "
                               + Tuning::FormatA4(Tuning::kMaxA4).ToUtf8()
                               + " Hz with at most one decimal, such as 442 or 415.5");
        } else if (name == String("--temperament")) {
            result.Temperament = Tuning::ParseTemperament(*value);
            if (!result.Temperament)
                return Failure("--temperament '" + value->ToUtf8() + "' is neither 'pure' nor 'equal'");
        } else if (name == String("--hold")) {
            result.Hold = true;
        } else if (name == String("--help") || name == String("-h")) {
            // The loop goes on after this, so a mistake later in the arguments still turns the
            // result into an Error.
            result.Action = Help;
            result.Message = kUsage;
        } else if (name == String("--version")) {
            // Help wins in either order: after --help this keeps the action and its message, and a
            // --help that comes later replaces both.
            result.Action = result.Action == Help ? Help : Version;
            if (result.Action == Version)
                result.Message = String(std::string("violin-tuner ") + kVersion);
        } else {
            return Failure("unknown option '" + arguments[i].ToUtf8() + "'");
        }
    }
    return result;
}

Tuning CommandLine::Apply(Tuning remembered) const
{
    if (A4)
        remembered.A4 = *A4;
    if (Temperament)
        remembered.Temperament = *Temperament;
    // Hold can only be switched on from here; false means the option was not given, so a
    // remembered true stays.
    if (Hold)
        remembered.Hold = true;
    return remembered;
}

int CommandLine::Report() const
{
    // The title has a fallback because this can run when there is no Application object yet.
    ConsoleMessage::Show(Application ? Application->Title : String("Violin-tuner"), Message, Action == Error);
    return Action == Error ? 2 : 0;
}
