/*
 * Feeds argument lists to CommandLine::Parse and checks the action it picks, the message it gives
 * and the tuning it leads to. Good options are judged through Apply, which lays them over a
 * remembered tuning, and bad ones by parts of their message. Both kinds are tables of cases, so a
 * new option mostly needs new rows.
 */
#include "CommandLine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The list holds the options alone, without the program's name in front.
CommandLine Parse(std::vector<const char*> arguments)
{
    std::vector<String> strings;
    for (const char* a : arguments)
        strings.emplace_back(a);
    return CommandLine::Parse(strings);
}

} // namespace

TEST(CommandLine, GoodOptionsSetTheTuningForTheRun)
{
    struct Case {
        std::vector<const char*> arguments;
        Tuning expected; // put over a remembered 443 Hz, equal, hold off
    } cases[] = {
        {{}, {443, TTemperament::Equal, false}},
        {{"--a4", "442"}, {442, TTemperament::Equal, false}},
        {{"--a4=415.5"}, {415.5, TTemperament::Equal, false}},
        {{"--temperament", "pure"}, {443, TTemperament::Pure, false}},
        {{"--a4", "415", "--temperament", "equal"}, {415, TTemperament::Equal, false}},
        {{"--hold"}, {443, TTemperament::Equal, true}},
        {{"--temperament=pure", "--a4", "494", "--hold"}, {494, TTemperament::Pure, true}},
        {{"--a4", "430", "--a4", "392"}, {392, TTemperament::Equal, false}}, // the last one holds
    };
    // No case passes 443, so a result of 443 shows that the remembered pitch was left alone.
    const Tuning remembered{443, TTemperament::Equal, false};
    for (const Case& c : cases) {
        const CommandLine line = Parse(c.arguments);
        EXPECT_EQ(line.Action, CommandLine::Run);
        // The first case has no arguments, so its label must not read element 0.
        EXPECT_EQ(line.Apply(remembered), c.expected) << (c.arguments.empty() ? "" : c.arguments[0]);
    }
}

TEST(CommandLine, BadOptionsSayWhatIsWrongAndWhatIsAccepted)
{
    // The text in says is only a part of the message. 391.9 is just below the range, while 442.25
    // lies within it and fails for its second decimal. In the last row the unknown option wins
    // over the --help before it.
    struct Case {
        std::vector<const char*> arguments;
        const char* says;
    } cases[] = {
        {{"--a4", "500"}, "--a4 '500' is not a pitch from 392 to 494 Hz"},
        {{"--a4", "391.9"}, "from 392 to 494 Hz with at most one decimal"},
        {{"--a4", "442.25"}, "'442.25'"},
        {{"--a4", "abc"}, "'abc'"},
        {{"--a4"}, "--a4 needs a value"},
        {{"--a4="}, "'' is not a pitch"},
        {{"--temperament", "just"}, "--temperament 'just' is neither 'pure' nor 'equal'"},
        {{"--temperament"}, "--temperament needs a value"},
        {{"--hold=yes"}, "'--hold' takes no value"},
        {{"--loud"}, "unknown option '--loud'"},
        {{"442"}, "unknown option '442'"},
        {{"--help", "--bogus"}, "unknown option '--bogus'"},
    };
    for (const Case& c : cases) {
        const CommandLine line = Parse(c.arguments);
        EXPECT_EQ(line.Action, CommandLine::Error) << c.says;
        EXPECT_NE(line.Message.ToUtf8().find(c.says), std::string::npos) << line.Message.ToUtf8();
        // Whatever the mistake, the message also has to mention --help.
        EXPECT_NE(line.Message.ToUtf8().find("--help"), std::string::npos);
    }
}

TEST(CommandLine, HelpAndVersion)
{
    EXPECT_EQ(Parse({"--help"}).Action, CommandLine::Help);
    EXPECT_NE(Parse({"--help"}).Message.ToUtf8().find("--temperament pure|equal"), std::string::npos);
    EXPECT_EQ(Parse({"--version"}).Action, CommandLine::Version);
    EXPECT_EQ(Parse({"--version"}).Message.ToUtf8(), "violin-tuner 1.0");
    // A valid option ahead of --help does not turn the action into Run.
    EXPECT_EQ(Parse({"--a4", "442", "--help"}).Action, CommandLine::Help);
}
