#include "TempDir.h"
#include "core/ExecutableFile.h"
#include "core/SysUtils.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using Identity = ExecutableFile::Clues::Identity;

std::optional<Identity> IdentityOf(const std::string& path)
{
    struct stat status;
    if (stat(path.c_str(), &status) != 0)
        return std::nullopt;
    return Identity{status.st_dev, status.st_ino};
}

} // namespace

TEST(ExecutableFile, RunningIsThisTestWhenProcCanSay)
{
    const ExecutableFile running = ExecutableFile::Running();
    EXPECT_EQ(running.path, ReadLinkTarget("/proc/self/exe"));
    EXPECT_EQ(running.name, ExtractFileName(running.path));
}

// The path the program was started by leads to its directory only while it still names the
// running image; otherwise nothing is looked for anywhere, least of all in the working directory.
TEST(ExecutableFile, LocateFollowsTheStartPathOnlyToTheRunningImage)
{
    TempDir temp;
    ASSERT_FALSE(temp.path().empty());
    const std::string d = temp.path();
    ASSERT_EQ(mkdir((d + "/bin").c_str(), 0755), 0);
    ASSERT_EQ(mkdir((d + "/lib").c_str(), 0755), 0);
    std::ofstream(d + "/bin/tuner") << "image";
    std::ofstream(d + "/bin/other") << "another file";
    const std::pair<const char*, std::string> links[] = {
        {"/lib/launcher", "../bin/tuner"},
        {"/abs-launcher", d + "/bin/tuner"},
        {"/chain", "lib/launcher"},
        {"/bin-link", "bin"},
        {"/loop1", "loop2"},
        {"/loop2", "loop1"},
        {"/dangling", "nowhere/tuner"},
    };
    for (const auto& [link, target] : links)
        ASSERT_EQ(symlink(target.c_str(), (d + link).c_str()), 0) << link;
    std::string deep = d;
    while (deep.size() < 4200)
        deep += "/0123456789abcdef";

    const std::optional<Identity> image = IdentityOf(d + "/bin/tuner");
    ASSERT_TRUE(image);
    const std::string unknown = "/proc/self/exe";
    struct Case {
        const char* label;
        std::string startedAs;
        std::string startDir;
        std::optional<Identity> image;
        std::string path;
        const char* name;
    } cases[] = {
        {"absolute", d + "/bin/tuner", "/elsewhere", image, d + "/bin/tuner", "tuner"},
        {"relative to the start directory", "bin/tuner", d, image, d + "/bin/tuner", "tuner"},
        {"start directory with its separator", "./bin/tuner", d + "/", image, d + "/./bin/tuner", "tuner"},
        {"relative, start directory unknown", "bin/tuner", "", image, unknown, "tuner"},
        {"relative, start directory not absolute", "bin/tuner", "here", image, unknown, "tuner"},
        {"through a relative link", d + "/lib/launcher", "", image, d + "/lib/../bin/tuner", "tuner"},
        {"through an absolute link", d + "/abs-launcher", "", image, d + "/bin/tuner", "tuner"},
        {"through a chain of links", "chain", d, image, d + "/lib/../bin/tuner", "tuner"},
        {"a linked directory kept", d + "/bin-link/tuner", "", image, d + "/bin-link/tuner", "tuner"},
        {"another file now", d + "/bin/other", "", image, unknown, "other"},
        {"gone", d + "/bin/gone", "", image, unknown, "gone"},
        {"link loop", d + "/loop1", "", image, unknown, "loop1"},
        {"dangling link", d + "/dangling", "", image, unknown, "dangling"},
        {"longer than a path may be", deep + "/tuner", "", image, unknown, "tuner"},
        {"relative, too long with its start directory", "tuner", deep, image, unknown, "tuner"},
        {"nothing to start from", "", d, image, unknown, ""},
        {"no image to compare: a regular file", d + "/bin/other", "", std::nullopt, d + "/bin/other", "other"},
        {"no image to compare: through a link", "lib/launcher", d, std::nullopt, d + "/lib/../bin/tuner", "tuner"},
        {"no image to compare: a directory", d + "/bin", "", std::nullopt, unknown, "bin"},
        {"no image to compare: gone", "bin/gone", d, std::nullopt, unknown, "gone"},
    };
    for (const Case& c : cases) {
        const ExecutableFile found = ExecutableFile::Locate({c.startedAs, c.startDir, c.image});
        EXPECT_EQ(found.path.ToBytes(), c.path) << c.label;
        EXPECT_EQ(found.name.ToBytes(), c.name) << c.label;
        // A tone's path is the executable's directory and the file's name: always absolute.
        EXPECT_EQ((ExtractFilePath(found.path) + "g.wav").ToBytes().front(), '/') << c.label;
    }
}
