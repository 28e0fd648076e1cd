/*
 * Splits paths, lowers case and gives access to the program's arguments, in code common to both
 * platforms. What differs by system comes from the backend's IsPathDelimiter, UnicodeLowerCase and
 * ProgramArguments.
 */
#include "core/SysUtils.h"

#include <string>
#include <vector>

namespace {

// Gives the index just past the last separator, 4 for "dir/a.txt", or 0 without one. Both Extract
// functions cut here, so their results joined give the path again.
std::size_t AfterLastSeparator(const String& path)
{
    const std::u16string& text = path.u16();
    for (std::size_t i = text.size(); i > 0; --i)
        if (IsPathDelimiter(text[i - 1]))
            return i;
    return 0;
}

bool IsHighSurrogate(char16_t u)
{
    return u >= 0xD800 && u <= 0xDBFF;
}
bool IsLowSurrogate(char16_t u)
{
    return u >= 0xDC00 && u <= 0xDFFF;
}

void AppendUtf16(std::u16string& out, char32_t c)
{
    if (c < 0x10000) {
        out += static_cast<char16_t>(c);
    } else {
        c -= 0x10000;
        out += static_cast<char16_t>(0xD800 | (c >> 10));
        out += static_cast<char16_t>(0xDC00 | (c & 0x3FF));
    }
}

} // namespace

// The platform's backend keeps the arguments the program was started with, its name first.
const std::vector<String>& ProgramArguments();

int ParamCount()
{
    // The list can be empty, without even the program's name; the count is then 0, not -1.
    return ProgramArguments().empty() ? 0 : static_cast<int>(ProgramArguments().size()) - 1;
}

String ParamStr(int index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= ProgramArguments().size())
        return String();
    return ProgramArguments()[static_cast<std::size_t>(index)];
}

String ExtractFilePath(const String& path)
{
    return path.SubString(0, AfterLastSeparator(path));
}

String ExtractFileName(const String& path)
{
    return path.SubString(AfterLastSeparator(path));
}

// Joins surrogate pairs into one character before the mapping and splits the result again, since
// the halves have no case of their own.
String AnsiLowerCase(const String& text)
{
    const std::u16string& in = text.u16();
    std::u16string out;
    out.reserve(in.size());
    for (std::size_t i = 0; i < in.size(); ++i) {
        char32_t c = in[i];
        if (IsHighSurrogate(in[i]) && i + 1 < in.size() && IsLowSurrogate(in[i + 1])) {
            c = 0x10000 + ((c - 0xD800) << 10) + (in[i + 1] - 0xDC00);
            ++i;
        } else if (IsHighSurrogate(in[i]) || IsLowSurrogate(in[i])) {
            // A lone surrogate may stand for a stray byte of a path, so it is copied without a
            // mapping.
            out += in[i];
            continue;
        }
        AppendUtf16(out, UnicodeLowerCase(c));
    }
    return String(std::move(out));
}
