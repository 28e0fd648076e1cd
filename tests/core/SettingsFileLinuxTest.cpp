/*
 * Checks SettingsFile against the real file system and environment: a failed save must keep the
 * old file, and the settings folder must follow XDG_CONFIG_HOME and HOME. Both tests change state
 * of the whole process, the file size limit or environment variables, and put it back afterwards.
 */
#include "core/SettingsFile.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <sys/resource.h>

namespace {

// The name is fixed, so whatever an earlier run left behind is removed first; the file count below
// depends on an empty start.
std::filesystem::path TemporaryFolder(const char* name)
{
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / name;
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

std::string Read(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Lowers the largest file this process may write, as a full disk would stop it, for one scope.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &old_);
        // Going over the limit raises SIGXFSZ, which by default kills the process. Ignored, it
        // lets the write fail with an error that the code under test can handle.
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = old_;
        // The hard limit stays as it was; once lowered, it could not be raised again without
        // privileges.
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, oldHandler_);
    }

private:
    rlimit old_{};
    void (*oldHandler_)(int) = nullptr;
};

} // namespace

// A write that fails part of the way leaves the old file whole and no temporary file behind.
TEST(SettingsFileLinux, AnInterruptedWriteLeavesTheOldFileWhole)
{
    const std::filesystem::path folder = TemporaryFolder("vt-settings-interrupted");
    const std::filesystem::path path = folder / "settings.ini";
    const std::string old = "[Tuning]\nA4=442\n";
    std::ofstream(path, std::ios::binary) << old;

    SettingsFile file(String(path.string()));
    file.WriteString("Tuning", "A4", "415");
    // This value alone is longer than the 1024 bytes allowed below, so the save cannot complete.
    file.WriteString("Tuning", "Note", String(std::string(4096, 'x')));
    {
        const FileSizeLimit limit(1024);
        EXPECT_THROW(file.UpdateFile(), EInOutError);
    }
    EXPECT_EQ(Read(path), old);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 1)
        << "the temporary file is gone";

    // The failed save must not lose the changes: the same object, with the limit lifted at the end
    // of the block, now writes them.
    file.UpdateFile();
    EXPECT_EQ(Read(path), file.Text());
    std::filesystem::remove_all(folder);
}

TEST(SettingsFileLinux, TheFolderFollowsXdgConfigHome)
{
    const char* savedConfig = std::getenv("XDG_CONFIG_HOME");
    const char* savedHome = std::getenv("HOME");
    // Later setenv calls may invalidate the pointers from getenv, so the values are copied. The
    // pointers then serve only to tell an unset variable from an empty one.
    const std::string keepConfig = savedConfig ? savedConfig : "", keepHome = savedHome ? savedHome : "";

    setenv("XDG_CONFIG_HOME", "/x/config", 1);
    setenv("HOME", "/home/player", 1);
    EXPECT_EQ(SettingsFile::UserFile("Violin Tuner", "settings.ini").ToUtf8(), "/x/config/violin-tuner/settings.ini");
    unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(SettingsFile::UserFile("Violin Tuner", "settings.ini").ToUtf8(),
              "/home/player/.config/violin-tuner/settings.ini");
    setenv("XDG_CONFIG_HOME", "relative", 1); // not absolute, so ignored
    EXPECT_EQ(SettingsFile::UserFile("Violin Tuner", "settings.ini").ToUtf8(),
              "/home/player/.config/violin-tuner/settings.ini");
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("HOME");
    // With neither variable set there is no folder to build on, and the result is empty rather
    // than a relative path.
    EXPECT_TRUE(SettingsFile::UserFile("Violin Tuner", "settings.ini").IsEmpty());

    savedConfig ? setenv("XDG_CONFIG_HOME", keepConfig.c_str(), 1) : unsetenv("XDG_CONFIG_HOME");
    savedHome ? setenv("HOME", keepHome.c_str(), 1) : unsetenv("HOME");
}
