#include "TempDir.h"
#include "core/ExecutableFileLinux.h"
#include "core/SysUtils.h"
#include "core/SysUtilsLinux.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include <link.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Identity = ExecutableClues::Identity;

constexpr const char* kReportVariable = "VT_REPORT_EXECUTABLE_FILE";

// The dynamic loader this program was started through, as its own program headers name it.
std::string Loader()
{
    std::string loader;
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* out) {
            for (int i = 0; i < info->dlpi_phnum; ++i)
                if (info->dlpi_phdr[i].p_type == PT_INTERP)
                    *static_cast<std::string*>(out)
                        = reinterpret_cast<const char*>(info->dlpi_addr + info->dlpi_phdr[i].p_vaddr);
            // The first object is the program itself.
            return 1;
        },
        &loader);
    return loader;
}

// Starts this test program through the dynamic loader, as `loader startedAs` in `dir`, to report
// what it finds of itself; its report: the link /proc/self/exe, then the path and name found.
std::string RunThroughLoader(const std::string& startedAs, const std::string& dir, const std::string& report)
{
    const std::string loader = Loader();
    unlink(report.c_str());
    const pid_t child = fork();
    if (child == 0) {
        if (chdir(dir.c_str()) == 0 && setenv(kReportVariable, report.c_str(), 1) == 0)
            execl(loader.c_str(), loader.c_str(), startedAs.c_str(),
                  "--gtest_filter=ExecutableFile.ReportsItselfWhenAsked", static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return "not run, status " + std::to_string(status);
    std::ostringstream text;
    text << std::ifstream(report).rdbuf();
    return text.str();
}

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

// Not a test of its own: the copies started by the test below report what they find through it.
TEST(ExecutableFile, ReportsItselfWhenAsked)
{
    const char* report = std::getenv(kReportVariable);
    if (!report || !*report)
        GTEST_SKIP() << "run by RunningIsTheProgramWhenStartedThroughTheLoader";
    const ExecutableFile running = ExecutableFile::Running();
    std::ofstream(report) << ReadLinkTarget("/proc/self/exe").ToBytes() << "\n"
                          << running.path.ToBytes() << "\n"
                          << running.name.ToBytes() << "\n";
}

// Started as `ld-linux-x86-64.so.2 ./program` (as on a file system mounted without the right to
// execute), the system's link to the executable names the loader; the program still finds its
// own file, and goes by its own name.
TEST(ExecutableFile, RunningIsTheProgramWhenStartedThroughTheLoader)
{
    const std::string self = ReadLinkTarget("/proc/self/exe").ToBytes();
    ASSERT_FALSE(Loader().empty());
    TempDir temp;
    ASSERT_FALSE(temp.path().empty());
    ASSERT_EQ(symlink(self.c_str(), (temp.path() + "/launcher").c_str()), 0);
    const std::string selfName = ExtractFileName(String::FromBytes(self)).ToBytes();
    const std::string selfDir = ExtractFilePath(String::FromBytes(self)).ToBytes();
    struct Case {
        const char* label;
        std::string startedAs;
        std::string dir;
        std::string path;
        std::string name;
    } cases[] = {
        {"by its full path", self, temp.path(), self, selfName},
        {"by a path relative to its directory", "./" + selfName, selfDir, selfDir + "./" + selfName, selfName},
        {"through a link elsewhere", "./launcher", temp.path(), self, selfName},
    };
    for (const Case& c : cases) {
        const std::string report = RunThroughLoader(c.startedAs, c.dir, temp.path() + "/report");
        std::istringstream lines(report);
        std::string linked, path, name;
        std::getline(lines, linked);
        std::getline(lines, path);
        std::getline(lines, name);
        // The loader ran, and the system's link names it rather than the program.
        EXPECT_NE(linked, self) << c.label << ": " << report;
        EXPECT_EQ(path, c.path) << c.label << ": " << report;
        EXPECT_EQ(name, c.name) << c.label << ": " << report;
    }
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
        const ExecutableFile found = LocateExecutable({c.startedAs, c.startDir, c.image});
        EXPECT_EQ(found.path.ToBytes(), c.path) << c.label;
        EXPECT_EQ(found.name.ToBytes(), c.name) << c.label;
        // A tone's path is the executable's directory and the file's name: always absolute.
        EXPECT_EQ((ExtractFilePath(found.path) + "g.wav").ToBytes().front(), '/') << c.label;
    }
}
