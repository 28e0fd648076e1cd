/*
 * Runs TunerSettings against a real settings.ini in a temporary folder. The fixture gives each
 * test an empty folder but no file, so a test that writes nothing starts like a first run. The
 * tests put raw bytes in place, load or save by path, then compare the resulting Tuning, the note
 * for the user and the bytes left on disk.
 */
#include "TunerSettings.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

class TunerSettingsTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The folder follows from the test's name, so cases run side by side in separate processes
        // do not clear each other's files.
        folder_ = std::filesystem::temp_directory_path()
            / ("vt-settings-"
               + std::to_string(
                   std::hash<std::string>{}(testing::UnitTest::GetInstance()->current_test_info()->name())));
        // A run that was killed before TearDown leaves its folder behind; removing a path that
        // does not exist is no error.
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    std::filesystem::path File() const { return folder_ / "settings.ini"; }
    // Binary mode keeps CRLF and NUL bytes as the case gives them. The temporary stream closes at
    // the end of the statement, so the text is on disk before anything loads it.
    void Write(const std::string& text) const { std::ofstream(File(), std::ios::binary) << text; }
    std::string Read() const
    {
        std::ifstream in(File(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    String Name() const { return String(File().string()); }

    std::filesystem::path folder_;
};

} // namespace

// Each value the file cannot give takes its default and is named in the note; the others hold.
TEST_F(TunerSettingsTest, GoodBrokenAndOutOfRangeFiles)
{
    struct Case {
        const char* name;
        // A std::string, because the garbage case holds NUL bytes: its explicit length of 16 keeps
        // them, where a plain C string would end after 8.
        std::string text;
        // {} stands for the defaults: A at 440, pure, no hold.
        Tuning expected;
        const char* note; // "" for none; else a part of it
    } cases[] = {
        {"good", "[Tuning]\nA4=442\nTemperament=equal\nHold=true\n", {442, TTemperament::Equal, true}, ""},
        {"spaces and CRLF",
         "[Tuning]\r\n  A4 = 415.5 \r\nTemperament= pure\r\n",
         {415.5, TTemperament::Pure, false},
         ""},
        {"comments and other sections",
         "; mine\n[Window]\nA4=500\n[Tuning]\n# ok\nA4=430\n",
         {430, TTemperament::Pure, false},
         ""},
        {"empty", "", {}, ""},
        {"only the A", "[Tuning]\nA4=466\n", {466, TTemperament::Pure, false}, ""},
        {"A out of range",
         "[Tuning]\nA4=500\nTemperament=equal\n",
         {440, TTemperament::Equal, false},
         "A4 '500' is not a pitch from 392 to 494 Hz"},
        {"A below range", "[Tuning]\nA4=391.9\n", {}, "A4 '391.9'"},
        {"A not a number", "[Tuning]\nA4=loud\nHold=true\n", {440, TTemperament::Pure, true}, "A4 'loud'"},
        {"A with two decimals", "[Tuning]\nA4=442.25\n", {}, "A4 '442.25'"},
        {"unknown temperament",
         "[Tuning]\nA4=442\nTemperament=meantone\n",
         {442, TTemperament::Pure, false},
         "Temperament 'meantone'"},
        {"hold not a truth", "[Tuning]\nHold=1\n", {}, "Hold '1'"},
        {"garbage", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), {}, "line 1 is not a setting"},
        {"a long value cut in the note",
         "[Tuning]\nA4=" + std::string(5000, '9') + "\n",
         {},
         "A4 '999999999999999999999999...'"},
        {"too long to be ours", "[Tuning]\nA4=442\n" + std::string(70000, ';'), {}, "too long"},
    };
    for (const Case& c : cases) {
        Write(c.text);
        std::string note;
        TunerSettings settings(Name());
        EXPECT_EQ(settings.Load(note), c.expected) << c.name;
        if (*c.note == 0) {
            EXPECT_EQ(note, "") << c.name;
        } else {
            EXPECT_NE(note.find(c.note), std::string::npos) << c.name << ": " << note;
            EXPECT_EQ(note.find('\n'), std::string::npos) << c.name << ": the note is one line";
        }
        // Reading never changes the file.
        EXPECT_EQ(Read(), c.text) << c.name;
    }
}

TEST_F(TunerSettingsTest, MissingOrUnreadableFile)
{
    std::string note;
    EXPECT_EQ(TunerSettings(Name()).Load(note), Tuning{});
    EXPECT_EQ(note, "") << "a first run says nothing";
    EXPECT_FALSE(std::filesystem::exists(File()));

    // A folder in the file's place exists but cannot be read as a file, even for a user whom
    // permission bits would not stop.
    std::filesystem::create_directory(File());
    EXPECT_EQ(TunerSettings(Name()).Load(note), Tuning{});
    EXPECT_NE(note.find("cannot be read"), std::string::npos) << note;
}

TEST_F(TunerSettingsTest, SavedChoicesReadBackAndTheRestOfTheFileStays)
{
    Write("[Window]\nLeft=10\n[Tuning]\nA4=500\nExtra=yes\n");
    TunerSettings settings(Name());
    std::string note;
    settings.Load(note);
    // The refused A4=500 is replaced where it stands and the unknown Extra stays; Temperament and
    // Hold, which were missing, go to the end of the section.
    settings.Save({415.5, TTemperament::Equal, true});
    EXPECT_EQ(Read(), "[Window]\nLeft=10\n\n[Tuning]\nA4=415.5\nExtra=yes\nTemperament=equal\nHold=true\n");
    // A new object, so the values can only come from the disk.
    EXPECT_EQ(TunerSettings(Name()).Load(note), (Tuning{415.5, TTemperament::Equal, true}));
    // The note still held the complaint about 500 from the first load, so this also shows that
    // Load clears it.
    EXPECT_EQ(note, "");
}

TEST_F(TunerSettingsTest, SavingCreatesTheFolder)
{
    // SetUp makes only folder_, so two levels are missing here, and Save runs without a Load
    // before it.
    const std::filesystem::path deeper = folder_ / "config" / "violin-tuner" / "settings.ini";
    TunerSettings settings(String(deeper.string()));
    settings.Save({442, TTemperament::Pure, false});
    std::string note;
    EXPECT_EQ(TunerSettings(String(deeper.string())).Load(note), (Tuning{442, TTemperament::Pure, false}));
}
