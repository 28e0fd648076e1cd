#include "TempDir.h"
#include "core/SysUtils.h"

#include <gtest/gtest.h>

#include <string>

#include <unistd.h>

TEST(SysUtils, AnsiLowerCaseMapsEveryScriptOneCharacterToOne)
{
    struct Case {
        const char* text;
        const char* lower;
    } cases[] = {
        {"TUNER-1.EXE", "tuner-1.exe"},
        {"ÉCOLE ÀÖØÞ", "école àöøþ"},
        {"ΣΟΦΊΑ", "σοφία"}, // one character at a time: no final-sigma rule
        {"МОСКВА Ё", "москва ё"},
        {"ԱՐԱՄ", "արամ"},
        {"İ", "i"}, // the simple mapping; the full one would add a combining dot
        {"ẞ ß", "ß ß"},
        {"ǄǅǆΩK", "ǆǆǆωk"}, // title case, ohm sign, kelvin sign
        {"𐐀𐐁 𞤀", "𐐨𐐩 𞤢"}, // Deseret and Adlam, outside the BMP
        {"123 小提琴 ½ ㊀", "123 小提琴 ½ ㊀"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AnsiLowerCase(c.text).ToUtf8(), c.lower) << c.text;
}

TEST(SysUtils, AnsiLowerCaseKeepsStrayBytesAndLoneSurrogates)
{
    EXPECT_EQ(AnsiLowerCase(String::FromBytes("A\xff\xc3"
                                              "B"))
                  .ToBytes(),
              "a\xff\xc3"
              "b");
    const std::u16string lone = {u'A', 0xD801, u'B', 0xDC00, u'C'};
    EXPECT_EQ(AnsiLowerCase(String(lone)).u16(), (std::u16string{u'a', 0xD801, u'b', 0xDC00, u'c'}));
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
