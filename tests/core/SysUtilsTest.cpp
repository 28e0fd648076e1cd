/*
 * Checks that AnsiLowerCase lowers text one code point at a time and leaves undecodable bytes and
 * unpaired surrogates as they were.
 */
#include "core/SysUtils.h"

#include <gtest/gtest.h>

#include <string>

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
        {"ǄǆΩK", "ǆǆωk"}, // ohm sign, kelvin sign
        {"𐐀𐐁 𞤀", "𐐨𐐩 𞤢"}, // Deseret and Adlam, outside the BMP
        {"123 小提琴 ½ ㊀", "123 小提琴 ½ ㊀"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AnsiLowerCase(c.text).ToUtf8(), c.lower) << c.text;
}

TEST(SysUtils, AnsiLowerCaseKeepsStrayBytesAndLoneSurrogates)
{
    // The literal is split because B is a hex digit and would be read as part of the escape.
    EXPECT_EQ(AnsiLowerCase(String::FromBytes("A\xff\xc3"
                                              "B"))
                  .ToBytes(),
              "a\xff\xc3"
              "b");
    // Side by side, D801 DC00 would be U+10400, which has a lower case.
    const std::u16string lone = {u'A', 0xD801, u'B', 0xDC00, u'C'};
    EXPECT_EQ(AnsiLowerCase(String(lone)).u16(), (std::u16string{u'a', 0xD801, u'b', 0xDC00, u'c'}));
}
