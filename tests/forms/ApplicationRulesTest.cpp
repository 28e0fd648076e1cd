#include "forms/TApplication.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

TEST(Application, TitleComesFromTheExecutableName)
{
    struct Case {
        const char* exe;
        const char* title;
    } cases[] = {
        {"C:/Tools/TUNER.EXE", "Tuner"},
        {"/usr/lib/violin-tuner/violin-tuner", "violin-tuner"},
        {"/opt/x/Violin.Tuner.bin", "Violin"},
        {"/opt/x/VIOLIN-TUNER-NOLAYOUT", "Violin-tuner-nolayout"},
        {"/opt/x/.hidden", ""},
        {"/tmp/小提琴/小提琴TUNER", "小提琴tuner"},
        {"/opt/x/ÉCOLE.EXE", "École"},
        {"/opt/x/ÉTÉ.EXE", "Été"},
        {"/opt/x/SCHÖN", "Schön"},
        {"/opt/x/éCOLE.1", "école"},
        {"/opt/x/ΣΟΦΊΑ", "Σοφία"},
        {"/opt/x/МОСКВА.bin", "Москва"},
        {"/opt/x/𐐀𐐁𐐂", "𐐀𐐩𐐪"}, // the first character is a surrogate pair, kept whole
        {"/opt/x/É", "É"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TApplication::TitleFromExeName(c.exe).ToUtf8(), c.title) << c.exe;
}

TEST(Application, ExeNameIsTheRunningExecutable)
{
    ASSERT_NE(Application, nullptr);
    const std::string exe = Application->ExeName.ToBytes();
    EXPECT_TRUE(std::filesystem::path(Application->ExeName.u16()).is_absolute()) << exe;
    EXPECT_NE(exe.find("test_forms"), std::string::npos) << exe;
    EXPECT_EQ(Application->Title, TApplication::TitleFromExeName(Application->ExeName));
}

TEST(Application, ErrorTextFollowsTheBoxRules)
{
    struct Case {
        Exception error;
        const char* text;
    } cases[] = {
        {Exception("Resource TForm1 not found"), "Resource TForm1 not found."},
        {Exception("Already ends with a full stop."), "Already ends with a full stop."},
        {Exception("Ends in a bang!"), "Ends in a bang!"}, // '!' sorts below '.'
        {Exception("Ends in a comma,"), "Ends in a comma,"}, // ',' sorts below '.'
        {Exception("Ends in a slash/"), "Ends in a slash/."},
        {Exception("Ends in a digit 7"), "Ends in a digit 7."},
        {Exception("小提琴"), "小提琴."},
        {Exception(""), ""},
        {Exception("outer", Exception("inner cause")), "inner cause."},
        {Exception("outer", Exception("middle", Exception("innermost"))), "innermost."},
        {Exception("outer", Exception("")), "outer."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TApplication::ErrorText(c.error).ToUtf8(), c.text) << c.error.what();
}

namespace {

// The hooks stay added and run again when the program's own application goes, after this
// file's objects may be gone: they log only while the test listens.
bool g_listening = false;
std::vector<std::string> g_shutdownLog;

void FirstHook()
{
    if (g_listening)
        g_shutdownLog.push_back("first hook");
}
void SecondHook()
{
    if (g_listening)
        g_shutdownLog.push_back("second hook");
}

struct LoggedForm : TForm {
    using TForm::TForm;
    ~LoggedForm() override { g_shutdownLog.push_back("form"); }
};

} // namespace

// The media layer closes its audio output through such a hook; it must run after the forms
// (whose players still use the output) are gone, and only once however often it is added.
TEST(Application, ShutdownHooksRunOnceEachAfterTheFormsLastAddedFirst)
{
    g_shutdownLog.clear();
    g_listening = true;
    auto* application = new TApplication(nullptr);
    new LoggedForm(application);
    TApplication::AddShutdownHook(FirstHook);
    TApplication::AddShutdownHook(SecondHook);
    TApplication::AddShutdownHook(FirstHook);
    delete application;
    g_listening = false;
    EXPECT_EQ(g_shutdownLog, (std::vector<std::string>{"form", "second hook", "first hook"}));
}
