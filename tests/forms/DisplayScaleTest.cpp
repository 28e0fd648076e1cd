#include "forms/DisplayScale.h"

#include <gtest/gtest.h>

namespace {

struct Case {
    const char* gdkScale; // null: the variable is not set
    const char* resources;
    double expected;
};

const Case kCases[] = {
    // Nothing set.
    {nullptr, "", 1},
    {nullptr, "Xft.antialias:\t1\nXft.hinting:\t1\n", 1},
    // Xft.dpi as xrdb leaves it, among other entries, with and without a last newline.
    {nullptr, "Xft.dpi:\t96\n", 1},
    {nullptr, "Xft.dpi:\t120\n", 1.25},
    {nullptr, "Xft.antialias:\t1\nXft.dpi:\t144\nXft.hinting:\t1\n", 1.5},
    {nullptr, "Xft.dpi:\t192", 2},
    {nullptr, "Xft.dpi: 168.0\r\n", 1.75},
    {nullptr, "*background:\t#000\nXft.dpi:\t384\n", 4},
    // Entries that only look alike.
    {nullptr, "Xft.dpis:\t192\nXXft.dpi:\t192\n", 1},
    {nullptr, "Xft.hinting:\t1\n!Xft.dpi\n", 1},
    // Absurd values: nothing, zero, negative, not a number, above 4 times, a number with a tail.
    {nullptr, "Xft.dpi:\n", 1},
    {nullptr, "Xft.dpi:\t0\n", 1},
    {nullptr, "Xft.dpi:\t-192\n", 1},
    {nullptr, "Xft.dpi:\thigh\n", 1},
    {nullptr, "Xft.dpi:\tnan\n", 1},
    {nullptr, "Xft.dpi:\tinf\n", 1},
    {nullptr, "Xft.dpi:\t480\n", 1},
    {nullptr, "Xft.dpi:\t120dpi\n", 1},
    // Below 96 the picture keeps its designed size.
    {nullptr, "Xft.dpi:\t72\n", 1},
    // GDK_SCALE decides alone when set, whatever Xft.dpi says.
    {"2", "", 2},
    {"2", "Xft.dpi:\t120\n", 2},
    {"1", "Xft.dpi:\t192\n", 1},
    {"3", "", 3},
    {"4", "", 4},
    {" 2 ", "", 2},
    // An absurd GDK_SCALE gives 1, not the Xft.dpi value it hides.
    {"0", "Xft.dpi:\t192\n", 1},
    {"-2", "Xft.dpi:\t192\n", 1},
    {"two", "Xft.dpi:\t192\n", 1},
    {"1.5", "Xft.dpi:\t192\n", 1},
    {"5", "Xft.dpi:\t192\n", 1},
    {"2x", "", 1},
    // An empty variable counts as not set.
    {"", "Xft.dpi:\t144\n", 1.5},
};

} // namespace

TEST(DisplayScale, ReadsGdkScaleOrXftDpiAndRefusesAbsurdValues)
{
    for (const Case& c : kCases)
        EXPECT_DOUBLE_EQ(DisplayScale::FromX11Settings(c.gdkScale, c.resources), c.expected)
            << "GDK_SCALE=" << (c.gdkScale ? c.gdkScale : "(unset)") << " resources \"" << c.resources << "\"";
}

TEST(DisplayScale, WindowsDpiGivesTheFactorUpToTheLargest)
{
    const struct {
        unsigned dpi;
        double expected;
    } cases[] = {
        // The settings Windows offers, 100 % to 500 %.
        {96, 1},
        {120, 1.25},
        {144, 1.5},
        {168, 1.75},
        {192, 2},
        {240, 2.5},
        {288, 3},
        {384, 4},
        // Beyond the largest factor: as large as the window gets, not back to the designed size.
        {432, 4},
        {480, 4},
        // Unknown, or below 96: the designed size.
        {0, 1},
        {72, 1},
        {95, 1},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(DisplayScale::FromWindowsDpi(c.dpi), c.expected) << c.dpi << " dots per inch";
}
