#include "TempDir.h"
#include "core/SysUtils.h"
#include "core/SysUtilsLinux.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

// glibc's tables hold these simple mappings; Windows' and Wine's differ on them.
TEST(SysUtils, AnsiLowerCaseFollowsUnicodesSimpleMapping)
{
    EXPECT_EQ(AnsiLowerCase("İ").ToUtf8(), "i"); // the full mapping would add a combining dot
    EXPECT_EQ(AnsiLowerCase("ẞ ß").ToUtf8(), "ß ß");
    EXPECT_EQ(AnsiLowerCase("ǅ").ToUtf8(), "ǆ"); // title case
}

TEST(SysUtils, ReadLinkTargetReturnsTargetsOfAnyLengthWhole)
{
    TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    // Lengths around the sizes a buffer would be tried at, up to the longest a link may hold.
    for (std::size_t length : {1u, 255u, 256u, 257u, 511u, 512u, 513u, 1024u, 4095u}) {
        std::string target;
        while (target.size() < length)
            target += "sub/";
        target.resize(length);
        target.back() = 'x';
        const std::string link = dir.path() + "/link" + std::to_string(length);
        ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0) << length;
        EXPECT_EQ(ReadLinkTarget(String::FromBytes(link)).ToBytes(), target) << length;
    }

    const std::string odd = "/tmp/\xff\xfe/小提琴";
    ASSERT_EQ(symlink(odd.c_str(), (dir.path() + "/odd").c_str()), 0);
    EXPECT_EQ(ReadLinkTarget(String::FromBytes(dir.path() + "/odd")).ToBytes(), odd);
}

TEST(SysUtils, ReadLinkTargetIsEmptyForWhatIsNoLink)
{
    TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    EXPECT_EQ(ReadLinkTarget(String::FromBytes(dir.path())), String());
    EXPECT_EQ(ReadLinkTarget(String::FromBytes(dir.path() + "/missing")), String());
    EXPECT_EQ(ReadLinkTarget(""), String());
}

// The arguments are kept before main runs, without it passing them on, as the kernel gave them.
TEST(SysUtilsLinux, ParamStrGivesTheArgumentsTheProgramWasStartedWith)
{
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    std::vector<std::string> arguments;
    for (std::string argument; std::getline(in, argument, '\0');)
        arguments.push_back(argument);
    ASSERT_FALSE(arguments.empty());
    EXPECT_EQ(ParamCount(), static_cast<int>(arguments.size()) - 1);
    for (int i = 0; i <= ParamCount(); ++i)
        EXPECT_EQ(ParamStr(i).ToBytes(), arguments[static_cast<std::size_t>(i)]) << i;
    EXPECT_TRUE(ParamStr(ParamCount() + 1).IsEmpty());
    EXPECT_TRUE(ParamStr(-1).IsEmpty());
}
