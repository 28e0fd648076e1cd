/*
 * Checks that String carries bytes into UTF-16 and back without loss, and that paths split into a
 * directory and a name. ToBytes must return exactly what FromBytes took, even where that is not
 * valid UTF-8. ToUtf8 gives the same bytes for valid text but puts a replacement character where a
 * byte cannot be decoded.
 */
#include "core/String.h"
#include "core/SysUtils.h"

#include <gtest/gtest.h>

TEST(String, Utf8RoundTripsThroughUtf16)
{
    const char* samples[] = {"", "g.wav", "小提琴校音软件1.0 作者:Lorvanek", "Geige 🎻 Stimmgerät"};
    for (const char* sample : samples) {
        const String s(sample);
        EXPECT_EQ(s.ToBytes(), sample);
        EXPECT_EQ(s.ToUtf8(), sample);
    }
    // Length counts UTF-16 units: U+1F3BB is held as D83C DFBB.
    EXPECT_EQ(String("🎻").Length(), 2u) << "characters outside the BMP take a surrogate pair";
}

TEST(String, ArbitraryBytesRoundTripLosslessly)
{
    // A Linux path may hold any bytes but '/' and NUL; every one must survive the trip.
    const std::string cases[] = {
        std::string("/tmp/\xff\xfe/a1.wav"),
        std::string("\xc3\x28"), // bad continuation
        std::string("\xe6\x9c"), // truncated sequence
        std::string("\xc0\xaf"), // overlong '/'
        std::string("\xed\xa0\x80"), // encoded surrogate
        std::string("\xf4\x90\x80\x80"), // above U+10FFFF
        std::string("ok \xe5\xb0\x8f \x80"), // valid text, then a stray byte
    };
    for (const std::string& bytes : cases)
        EXPECT_EQ(String::FromBytes(bytes).ToBytes(), bytes);

    std::string all;
    // In ascending order no lead byte is followed by a continuation byte, so all 128 values from
    // 0x80 up are stray.
    for (int b = 1; b < 256; ++b)
        all += static_cast<char>(b);
    EXPECT_EQ(String::FromBytes(all).ToBytes(), all);
}

TEST(String, DisplayTextReplacesStrayBytes)
{
    // EF BF BD is U+FFFD in UTF-8.
    EXPECT_EQ(String::FromBytes("a\xff").ToUtf8(), "a\xef\xbf\xbd");
}

TEST(SysUtils, ExtractFilePathKeepsTheTrailingSeparator)
{
    struct Case {
        const char* path;
        const char* dir;
        const char* name;
    } cases[] = {
        {"/opt/violin-tuner/violin-tuner", "/opt/violin-tuner/", "violin-tuner"},
        {"/violin-tuner", "/", "violin-tuner"},
        {"violin-tuner", "", "violin-tuner"},
        {"/tmp/小提琴 调音/violin-tuner", "/tmp/小提琴 调音/", "violin-tuner"},
        {"/a/b/", "/a/b/", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ExtractFilePath(c.path), String(c.dir)) << c.path;
        EXPECT_EQ(ExtractFileName(c.path), String(c.name)) << c.path;
    }
    // The directory keeps its slash, so a file name is appended without adding one.
    EXPECT_EQ((ExtractFilePath("/tmp/dir/violin-tuner") + "a1.wav").ToBytes(), "/tmp/dir/a1.wav");
}
