/*
 * Checks how settings text is parsed, changed and written back in memory, and that saving without
 * a file name throws.
 */
#include "core/SettingsFile.h"

#include <gtest/gtest.h>

TEST(SettingsFile, ParsesSectionsKeysAndValues)
{
    SettingsFile file("unused");
    const std::vector<std::string> problems
        = file.Parse("top=1\n[A]\nx = 1 \n[B]\nx=2\n= no key\nnot a line\n[A]\ny=\n");
    EXPECT_EQ(problems, (std::vector<std::string>{"line 6 is not a setting", "line 7 is not a setting"}));
    EXPECT_EQ(file.ReadString("", "top"), String("1"));
    EXPECT_EQ(file.ReadString("A", "x"), String("1"));
    EXPECT_EQ(file.ReadString("B", "x"), String("2"));
    EXPECT_EQ(file.ReadString("A", "y"), String(""));
    EXPECT_FALSE(file.ReadString("A", "z"));
    EXPECT_FALSE(file.ReadString("a", "x")) << "sections are told apart by case";
    file.WriteString("B", "x", "3");
    file.WriteString("C", "z", "4");
    // The second [A] is merged into the first, and new sections go last.
    EXPECT_EQ(file.Text(), "top=1\n\n[A]\nx=1\ny=\n\n[B]\nx=3\n\n[C]\nz=4\n");
}

TEST(SettingsFile, WritingWithoutAFolderFails)
{
    EXPECT_THROW(SettingsFile(String()).UpdateFile(), EInOutError);
}
