/*
 * Feeds layout text to LayoutParser::Parse and checks both the tree it returns and the messages it
 * raises. One well-formed layout pins names, values and line numbers, and a table of broken ones
 * pins the full EReadError text. A last layout is cut at each possible length to show that a
 * prefix either parses or raises EReadError. No component is created here: text goes in and plain
 * LayoutObject data comes out.
 */
#include "core/Exception.h"
#include "layout/LayoutParser.h"

#include <gtest/gtest.h>

TEST(LayoutParser, ReadsObjectsPropertiesAndEveryKindOfValue)
{
    const LayoutObject root = LayoutParser::Parse(R"(object Form1: TForm1
  Caption = '小提琴 it''s'#33 +
    ' more'
  Left = -12
  Color = clBtnFace
  Font.Style = [fsBold, fsItalic]
  Empty = []
  Picture.Data = {
    0954506E
    6 7 0
    a}
  // a comment line
  object Shape1: TShape
    Width = 33 // and a trailing comment
  end
end
)");
    EXPECT_EQ(root.name, "Form1");
    EXPECT_EQ(root.className, "TForm1");
    // A wrong count ends the test here, because the checks below index the vector without a bounds
    // check.
    ASSERT_EQ(root.properties.size(), 6u);
    EXPECT_EQ(root.properties[0].name, "Caption");
    // The doubled quote gives one quote, #33 gives '!', and the + carries the text on to the
    // literal on the next line.
    EXPECT_EQ(root.properties[0].value.text, String("小提琴 it's! more"));
    EXPECT_EQ(root.properties[1].value.integer, -12);
    EXPECT_EQ(root.properties[2].value.identifier, "clBtnFace");
    EXPECT_EQ(root.properties[3].name, "Font.Style");
    EXPECT_EQ(root.properties[3].value.members, (std::vector<std::string>{"fsBold", "fsItalic"}));
    EXPECT_TRUE(root.properties[4].value.members.empty());
    // Hex digits pair up across blanks and line breaks: 0954506E gives four bytes, '6 7' gives
    // 0x67, and the 0 joins the 'a' of the next line as 0x0A.
    EXPECT_EQ(root.properties[5].value.binary, (std::vector<std::uint8_t>{0x09, 0x54, 0x50, 0x6E, 0x67, 0x0A}));
    EXPECT_EQ(root.properties[5].line, 8);
    ASSERT_EQ(root.children.size(), 1u);
    EXPECT_EQ(root.children[0].line, 13);
    EXPECT_EQ(root.children[0].properties[0].value.integer, 33);
}

TEST(LayoutParser, MalformedTextNamesTheLineAndTheFault)
{
    struct Case {
        const char* text;
        const char* message;
    } cases[] = {
        {"", "Line 1: the layout is empty; expected 'object'"},
        {"thing Form1: TForm1\nend\n", "Line 1: expected 'object' to begin a component"},
        {"object Form1 TForm1\nend\n", "Line 1: expected ':' after the component name, found 'TForm1'"},
        {"object Form1: TForm1\n  Left 3\nend\n", "Line 2: expected '=' after Left, found '3'"},
        {"object Form1: TForm1\n  Left =\nend\n", "Line 2: expected a value, found the end of the line"},
        {"object Form1: TForm1\n  Caption = 'open\nend\n", "Line 2: the text is not closed with a quote"},
        {"object Form1: TForm1\n  Left = 99999999999999999999\nend\n", "Line 2: the number is too large"},
        {"object Form1: TForm1\n  Left = 12px\nend\n", "Line 2: expected a number, found 'px'"},
        {"object Form1: TForm1\n  Data = {0A1}\nend\n", "Line 2: the binary value has an odd number of hex digits"},
        {"object Form1: TForm1\n  Data = {0G}\nend\n", "Line 2: expected a hex digit in the binary value, found 'G'"},
        {"object Form1: TForm1\n  Data = {00\n", "Line 3: the binary value opened on line 2 is not closed with '}'"},
        {"object Form1: TForm1\n  Data = {0011\n  22\n  3}\nend\n",
         "Line 4: the binary value has an odd number of hex digits"},
        {"object Form1: TForm1\n  Data = {0011\n  2\n  G3}\nend\n",
         "Line 4: expected a hex digit in the binary value, found 'G'"},
        {"object Form1: TForm1\n  Data = {0011\n  2233x4}\nend\n",
         "Line 3: expected a hex digit in the binary value, found 'x'"},
        {"object Form1: TForm1\n  S = [a b]\nend\n", "Line 2: expected ',' or ']' in the set, found 'b]'"},
        {"object Form1: TForm1\n  Caption = #70000\nend\n", "Line 2: the character code is above 65535"},
        {"object Form1: TForm1\n  Left = 1 2\nend\n", "Line 2: unexpected text at the end of the line, found '2'"},
        {"object Form1: TForm1\n  object A: TShape\n  end\n",
         "Line 4: 'end' missing for object Form1 (opened on line 1)"},
        {"object Form1: TForm1\nend\nend\n", "Line 3: unexpected text after the final 'end'"},
    };
    for (const Case& c : cases) {
        try {
            LayoutParser::Parse(c.text);
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const EReadError& e) {
            EXPECT_EQ(e.Message().ToUtf8(), c.message) << c.text;
        }
    }
}

TEST(LayoutParser, SurvivesEveryTruncation)
{
    const std::string text = "object Form1: TForm1\n  Caption = 'a'#66\n  S = [x, y]\n  D = {00FF}\n"
                             "  object A: TShape\n    Left = -5\n  end\nend\n";
    // Stops one short of the full length, which must parse and is checked after the loop. An
    // exception of another type is not caught here and fails the test.
    for (std::size_t n = 0; n < text.size(); ++n) {
        try {
            // The view ends in the middle of a longer string, so no terminating zero marks its end
            // and the parser has to respect the view's length.
            LayoutParser::Parse(std::string_view(text).substr(0, n));
        } catch (const EReadError&) {
        }
    }
    EXPECT_NO_THROW(LayoutParser::Parse(text));
}
