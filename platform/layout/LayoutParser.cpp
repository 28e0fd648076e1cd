/*
 * Turns layout text into a tree of objects in a single pass by recursive descent. ParseRoot reads
 * one outermost object, and ParseObject calls itself for children and ParseValue for properties.
 * All methods share the position pos_ and the line counter line_, so whatever passes a line end
 * must count it. The first error throws EReadError with the current line, and no partial tree is
 * returned.
 */
#include "layout/LayoutParser.h"

#include "core/Exception.h"

#include <array>
#include <cctype>
#include <limits>

namespace {

// The value of each hex digit; -1 for every other character.
constexpr auto kHexValue = [] {
    // The table has an entry for each of the 256 byte values, so a lookup needs no range check
    // once the character is cast to unsigned char.
    std::array<signed char, 256> table{};
    table.fill(-1);
    for (int c = '0'; c <= '9'; ++c)
        table[c] = static_cast<signed char>(c - '0');
    for (int c = 'A'; c <= 'F'; ++c)
        table[c] = static_cast<signed char>(c - 'A' + 10);
    for (int c = 'a'; c <= 'f'; ++c)
        table[c] = static_cast<signed char>(c - 'a' + 10);
    return table;
}();

class Parser {
public:
    // The parser only views the text, which must stay alive until parsing is done. The strings in
    // the result are copies.
    explicit Parser(std::string_view text)
        : text_(text)
    {
    }

    LayoutObject ParseRoot()
    {
        SkipBlank();
        if (AtEnd())
            Fail("the layout is empty; expected 'object'");
        LayoutObject root = ParseObject();
        SkipBlank();
        if (!AtEnd())
            Fail("unexpected text after the final 'end'");
        return root;
    }

private:
    [[noreturn]] void Fail(const std::string& what) const
    {
        throw EReadError(String("Line " + std::to_string(line_) + ": " + what));
    }

    bool AtEnd() const { return pos_ >= text_.size(); }
    // The end of the text reads as '\0', which is no space, digit or identifier character, so the
    // scanning loops stop there without a check of their own.
    char Peek() const { return AtEnd() ? '\0' : text_[pos_]; }

    // Call this only when not at the end, since it reads the character before stepping over it.
    void Advance()
    {
        if (text_[pos_++] == '\n')
            ++line_;
    }

    // Skips spaces, line ends and // comments.
    void SkipBlank()
    {
        while (!AtEnd()) {
            const char c = Peek();
            if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
                Advance();
            } else if (c == '/' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '/') {
                while (!AtEnd() && Peek() != '\n')
                    Advance();
            } else {
                return;
            }
        }
    }

    // Skips spaces within the current line only.
    void SkipSpaces()
    {
        // '\r' counts as a space here, so a line ending in "\r\n" looks the same as one ending in
        // '\n'.
        while (Peek() == ' ' || Peek() == '\t' || Peek() == '\r')
            Advance();
    }

    // The cast is needed because passing a negative char to the cctype functions is undefined.
    static bool IsIdentStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
    static bool IsIdentChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

    std::string Identifier(const char* what)
    {
        if (!IsIdentStart(Peek()))
            Fail(std::string("expected ") + what + Found());
        const std::size_t start = pos_;
        while (IsIdentChar(Peek()))
            Advance();
        return std::string(text_.substr(start, pos_ - start));
    }

    // A dotted name such as Font.Height.
    std::string QualifiedName()
    {
        std::string name = Identifier("a property name");
        while (Peek() == '.') {
            Advance();
            // No spaces are allowed around the dot, and each dot must be followed by another
            // identifier, so "Font." fails.
            name += '.' + Identifier("a property name after '.'");
        }
        return name;
    }

    std::string Found() const
    {
        if (AtEnd())
            return ", found the end of the layout";
        if (Peek() == '\n' || Peek() == '\r')
            return ", found the end of the line";
        // At most 20 bytes of the current line are quoted, which keeps the message short.
        std::size_t end = pos_;
        while (end < text_.size() && end - pos_ < 20 && text_[end] != '\n' && text_[end] != '\r')
            ++end;
        return ", found '" + std::string(text_.substr(pos_, end - pos_)) + "'";
    }

    // Skips spaces before the expected character but not line ends, so the '=' must stand on the
    // same line as the property name.
    void Expect(char c, const std::string& what)
    {
        SkipSpaces();
        if (Peek() != c)
            Fail("expected " + what + Found());
        Advance();
    }

    // Reads from the word 'object' to its matching 'end'. The header must fit on one line; after
    // it, properties and child objects may be mixed, and each list keeps the order of the text.
    LayoutObject ParseObject()
    {
        LayoutObject object;
        object.line = line_;
        if (Identifier("'object'") != "object")
            Fail("expected 'object' to begin a component");
        SkipSpaces();
        object.name = Identifier("a component name");
        Expect(':', "':' after the component name");
        SkipSpaces();
        object.className = Identifier("a class name");
        EndOfLine();
        for (;;) {
            SkipBlank();
            if (AtEnd())
                Fail("'end' missing for object " + object.name + " (opened on line " + std::to_string(object.line)
                     + ")");
            // Taken after the blanks are skipped, so this is the line of the property's name even
            // when its value runs over several lines.
            const int line = line_;
            const std::size_t mark = pos_;
            const std::string word = QualifiedName();
            // Only the bare word closes the object; a dotted name such as end.x is read as a
            // property.
            if (word == "end") {
                EndOfLine();
                return object;
            }
            if (word == "object") {
                // Goes back to before the word, because the nested call expects to read 'object'
                // itself.
                pos_ = mark;
                line_ = line;
                object.children.push_back(ParseObject());
                continue;
            }
            Expect('=', "'=' after " + word);
            SkipSpaces();
            // Braced initialisers are evaluated from left to right, and the line was saved
            // earlier, so lines passed by ParseValue do not change it.
            LayoutProperty property{word, ParseValue(), line};
            EndOfLine();
            object.properties.push_back(std::move(property));
        }
    }

    // Checks that only spaces or a comment remain on the line. The comment and the line end are
    // left for the next SkipBlank.
    void EndOfLine()
    {
        SkipSpaces();
        if (Peek() == '/' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '/')
            return;
        if (!AtEnd() && Peek() != '\n')
            Fail("unexpected text at the end of the line" + Found());
    }

    // The first character alone decides the kind of value. It is not consumed here, so the method
    // called must read its own sign, quote or bracket. Words such as True are kept as identifiers,
    // with no meaning given to them here.
    LayoutValue ParseValue()
    {
        LayoutValue value;
        const char c = Peek();
        if (c == '-' || std::isdigit(static_cast<unsigned char>(c))) {
            value.kind = LayoutValue::Kind::Integer;
            value.integer = Integer();
        } else if (c == '\'' || c == '#') {
            value.kind = LayoutValue::Kind::Text;
            value.text = Text();
        } else if (IsIdentStart(c)) {
            value.kind = LayoutValue::Kind::Identifier;
            value.identifier = Identifier("a value");
        } else if (c == '[') {
            value.kind = LayoutValue::Kind::Set;
            value.members = Set();
        } else if (c == '{') {
            value.kind = LayoutValue::Kind::Binary;
            value.binary = Binary();
        } else {
            Fail("expected a value" + Found());
        }
        return value;
    }

    std::int64_t Integer()
    {
        const bool negative = Peek() == '-';
        if (negative)
            Advance();
        if (!std::isdigit(static_cast<unsigned char>(Peek())))
            Fail("expected digits" + Found());
        std::uint64_t magnitude = 0;
        // The negative range reaches one further than the positive, so the limit depends on the
        // sign.
        const std::uint64_t limit = negative ? std::uint64_t(std::numeric_limits<std::int64_t>::max()) + 1
                                             : std::uint64_t(std::numeric_limits<std::int64_t>::max());
        while (std::isdigit(static_cast<unsigned char>(Peek()))) {
            const unsigned digit = Peek() - '0';
            // Tests before multiplying, so magnitude cannot overflow. For a last digit of 8 the
            // positive limit allows at most 922337203685477579 before it, so 9223372036854775808
            // is refused, while the same digits after a minus sign pass.
            if (magnitude > (limit - digit) / 10)
                Fail("the number is too large");
            magnitude = magnitude * 10 + digit;
            Advance();
        }
        // Refuses a number that runs into a word, such as 12px, instead of stopping after the 12.
        if (IsIdentChar(Peek()))
            Fail("expected a number" + Found());
        // Negating while still unsigned avoids signed overflow for the lowest value, whose
        // magnitude does not fit in int64_t.
        return negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
    }

    // 'quoted'#13'parts', optionally continued on the next line after a '+'.
    String Text()
    {
        std::u16string out;
        for (;;) {
            if (Peek() == '\'') {
                Advance();
                std::string bytes;
                for (;;) {
                    // A quoted part must close on its own line; longer text is continued with '+'.
                    if (AtEnd() || Peek() == '\n')
                        Fail("the text is not closed with a quote");
                    if (Peek() == '\'') {
                        Advance();
                        // A doubled quote stands for one: the first is skipped and the second is
                        // added below, so 'it''s' gives it's. Any other character after a quote
                        // ends the part.
                        if (Peek() != '\'')
                            break;
                    }
                    bytes += Peek();
                    Advance();
                }
                // The whole part is converted at once, so a character stored as several bytes is
                // not split.
                out += String::FromBytes(bytes).u16();
            } else if (Peek() == '#') {
                Advance();
                if (!std::isdigit(static_cast<unsigned char>(Peek())))
                    Fail("expected a character code after '#'" + Found());
                unsigned code = 0;
                while (std::isdigit(static_cast<unsigned char>(Peek()))) {
                    code = code * 10 + (Peek() - '0');
                    // Checking after each digit keeps code small: it is at most 655359 here,
                    // however many digits follow.
                    if (code > 0xFFFF)
                        Fail("the character code is above 65535");
                    Advance();
                }
                // Each code adds one UTF-16 unit, so a character above 65535 takes two codes, as
                // in #55357#56832.
                out += static_cast<char16_t>(code);
            } else {
                break;
            }
            SkipSpaces();
            if (Peek() == '+') {
                Advance();
                // SkipBlank passes line ends and comments, so the next part may start several
                // lines further down. Without a '+', the text ends with its line.
                SkipBlank();
                if (Peek() != '\'' && Peek() != '#')
                    Fail("expected text after '+'" + Found());
            }
        }
        return String(std::move(out));
    }

    std::vector<std::string> Set()
    {
        Advance(); // [
        std::vector<std::string> members;
        SkipSpaces();
        // The empty set is handled first, because the loop demands a member after '[' and after
        // each comma; [a,] is therefore an error.
        if (Peek() == ']') {
            Advance();
            return members;
        }
        for (;;) {
            SkipSpaces();
            members.push_back(Identifier("a set member"));
            SkipSpaces();
            if (Peek() == ']') {
                Advance();
                return members;
            }
            Expect(',', "',' or ']' in the set");
        }
    }

    std::vector<std::uint8_t> Binary()
    {
        const int opened = line_;
        Advance(); // {
        // Pictures make this the longest value by far, so it runs on the raw text through a
        // table and only counts the line ends it passes.
        std::vector<std::uint8_t> bytes;
        // Two digits make one byte, so half of the remaining text is an upper bound and the vector
        // never has to grow.
        bytes.reserve((text_.size() - pos_) / 2);
        // Holds the first digit of a pair, or -1 when none is waiting. Blanks leave it alone, so a
        // pair may be split across lines.
        int high = -1;
        for (; pos_ < text_.size(); ++pos_) {
            const char c = text_[pos_];
            const int digit = kHexValue[static_cast<unsigned char>(c)];
            if (digit < 0) {
                if (c == '\n') {
                    // This loop does not use Advance, so it has to count lines itself to keep
                    // later error messages right.
                    ++line_;
                } else if (c == '}') {
                    if (high >= 0)
                        Fail("the binary value has an odd number of hex digits");
                    // Returning skips the loop's own increment, so the closing brace is stepped
                    // over here.
                    ++pos_;
                    return bytes;
                } else if (c != ' ' && c != '\t' && c != '\r') {
                    Fail(std::string("expected a hex digit in the binary value, found '") + c + "'");
                }
            } else if (high < 0) {
                high = digit;
            } else {
                // The first digit is the high half: 4 and then F give 4 << 4 | 15, which is 0x4F.
                bytes.push_back(static_cast<std::uint8_t>(high << 4 | digit));
                high = -1;
            }
        }
        // line_ is at the end of the text by now, so the message also names the line where the
        // value was opened.
        Fail("the binary value opened on line " + std::to_string(opened) + " is not closed with '}'");
    }

    std::string_view text_;
    std::size_t pos_ = 0;
    int line_ = 1;
};

} // namespace

// Each call uses a new Parser, so no position or line count carries over between layouts.
LayoutObject LayoutParser::Parse(std::string_view text)
{
    return Parser(text).ParseRoot();
}
