#include "core/SysUtils.h"

#include <string>

#include <locale.h>
#include <unistd.h>
#include <wctype.h>

namespace {

std::size_t AfterLastSeparator(const String& path)
{
    const auto pos = path.u16().find_last_of(u'/');
    return pos == std::u16string::npos ? 0 : pos + 1;
}

bool IsHighSurrogate(char16_t u)
{
    return u >= 0xD800 && u <= 0xDBFF;
}
bool IsLowSurrogate(char16_t u)
{
    return u >= 0xDC00 && u <= 0xDFFF;
}

// glibc's C.UTF-8 carries Unicode's simple case mappings whatever the user's locale is.
// Loading it takes about 0.4 ms, so ASCII, the usual case, is mapped without it.
// Where it is not installed, characters beyond ASCII keep their case.
locale_t UnicodeLocale()
{
    static const locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t{});
    return locale;
}

char32_t LowerCase(char32_t c)
{
    if (c < 0x80)
        return (c >= U'A' && c <= U'Z') ? c - U'A' + U'a' : c;
    const locale_t locale = UnicodeLocale();
    return locale ? static_cast<char32_t>(towlower_l(static_cast<wint_t>(c), locale)) : c;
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

String ExtractFilePath(const String& path)
{
    return path.SubString(0, AfterLastSeparator(path));
}

String ExtractFileName(const String& path)
{
    return path.SubString(AfterLastSeparator(path));
}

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
            out += in[i];
            continue;
        }
        AppendUtf16(out, LowerCase(c));
    }
    return String(std::move(out));
}

String ReadLinkTarget(const String& path)
{
    const std::string linkPath = path.ToBytes();
    // readlink fills the whole buffer when the target may have been cut; then try a bigger one.
    for (std::size_t size = 256;; size *= 2) {
        std::string buffer(size, '\0');
        const ssize_t length = readlink(linkPath.c_str(), buffer.data(), buffer.size());
        if (length < 0)
            return {};
        if (static_cast<std::size_t>(length) < buffer.size()) {
            buffer.resize(static_cast<std::size_t>(length));
            return String::FromBytes(buffer);
        }
    }
}
