/*
 * Supplies the Windows side of the system helpers: program arguments, path separators, case
 * mapping, full paths and error texts. Text passes between String and the wide API by
 * reinterpreting the UTF-16 units, with no conversion. Where the system gives no usable answer,
 * the functions fall back to an empty list, the unchanged input or a bare error number instead of
 * throwing.
 */
#include "core/SysUtils.h"
#include "core/SysUtilsWindows.h"

#include <string>

#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

// CommandLineToArgvW returns the pointers and their strings as one block, which a single LocalFree
// gives back.
struct LocalFreeDeleter {
    void operator()(LPWSTR* p) const { LocalFree(p); }
};

} // namespace

const std::vector<String>& ProgramArguments()
{
    // Split once, on the first call; the references handed out stay valid until the program's
    // static objects are destroyed.
    static const std::vector<String> arguments = [] {
        std::vector<String> split;
        int count = 0;
        std::unique_ptr<LPWSTR, LocalFreeDeleter> argv(CommandLineToArgvW(GetCommandLineW(), &count));
        // argv is null when the split fails, which leaves the list empty.
        for (int i = 0; argv && i < count; ++i)
            // wchar_t is UTF-16 here, as String is.
            split.emplace_back(std::u16string(reinterpret_cast<const char16_t*>(argv.get()[i])));
        return split;
    }();
    return arguments;
}

bool IsPathDelimiter(char16_t c)
{
    return c == u'\\' || c == u'/';
}

char32_t UnicodeLowerCase(char32_t c)
{
    // ASCII is answered here without a system call.
    if (c < 0x80)
        return (c >= U'A' && c <= U'Z') ? c - U'A' + U'a' : c;
    wchar_t in[2];
    int length = 1;
    if (c < 0x10000) {
        in[0] = static_cast<wchar_t>(c);
    } else {
        in[0] = static_cast<wchar_t>(0xD800 | ((c - 0x10000) >> 10));
        in[1] = static_cast<wchar_t>(0xDC00 | ((c - 0x10000) & 0x3FF));
        length = 2;
    }
    wchar_t out[4];
    // The invariant locale keeps the result independent of the user's language. A mapping that
    // does not fit the four units returns 0 and so leaves the character as it is.
    const int got = LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_LOWERCASE, in, length, out, 4, nullptr, nullptr, 0);
    // The simple mapping keeps one character one character; anything else keeps its case.
    if (got == 1 && (out[0] < 0xD800 || out[0] > 0xDFFF))
        return out[0];
    if (got == 2 && out[0] >= 0xD800 && out[0] <= 0xDBFF && out[1] >= 0xDC00 && out[1] <= 0xDFFF)
        return 0x10000 + ((static_cast<char32_t>(out[0]) - 0xD800) << 10) + (out[1] - 0xDC00);
    return c;
}

String ExtendedLengthPath(const String& path)
{
    // String and wchar_t are both UTF-16 here, so no character is lost on the way.
    const std::u16string& text = path.u16();
    const bool device = text.size() >= 4 && IsPathDelimiter(text[0]) && IsPathDelimiter(text[1])
        && (text[2] == u'.' || text[2] == u'?') && IsPathDelimiter(text[3]);
    if (text.empty() || device)
        return path;
    const auto* wide = reinterpret_cast<const wchar_t*>(path.c_str());
    // The first call tells the length, its terminating null included.
    std::wstring full(GetFullPathNameW(wide, 0, nullptr, nullptr), L'\0');
    const DWORD length
        = full.empty() ? 0 : GetFullPathNameW(wide, static_cast<DWORD>(full.size()), full.data(), nullptr);
    // On success the length leaves out the null and is below the buffer size. A larger value means
    // the path no longer fits, as when the current directory changed between the calls.
    if (length == 0 || length >= full.size())
        return path;
    full.resize(length);
    // "C:\a\..\b" was made "C:\b" and becomes "\\?\C:\b"; "\\server\share" loses its two slashes
    // and becomes "\\?\UNC\server\share". A name the system turned into a device path, such as
    // "\\.\NUL", gets no prefix.
    std::wstring prefixed;
    if (full.size() >= 3 && full[1] == L':' && full[2] == L'\\')
        prefixed = L"\\\\?\\" + full;
    else if (full.size() >= 2 && full[0] == L'\\' && full[1] == L'\\' && !full.starts_with(L"\\\\.\\")
             && !full.starts_with(L"\\\\?\\"))
        prefixed = L"\\\\?\\UNC\\" + full.substr(2);
    else
        prefixed = full;
    return String(std::u16string(reinterpret_cast<const char16_t*>(prefixed.data()), prefixed.size()));
}

String SystemErrorText(std::uint32_t code)
{
    wchar_t* buffer = nullptr;
    // With ALLOCATE_BUFFER the system stores its own allocation in buffer, hence the cast of the
    // pointer's address. IGNORE_INSERTS leaves placeholders such as %1 in the text, as no
    // arguments are passed for them.
    const DWORD length
        = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                         nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::u16string text(reinterpret_cast<const char16_t*>(buffer ? buffer : L""), buffer ? length : 0);
    // The text has been copied by now; LocalFree accepts null when no message was found.
    LocalFree(buffer);
    // Turns "Access is denied.\r\n" into "Access is denied", ready to stand inside a longer
    // message.
    while (!text.empty() && (text.back() == u'\n' || text.back() == u'\r' || text.back() == u'.'))
        text.pop_back();
    if (!text.empty())
        return String(std::move(text));
    // HRESULTs are read in hex everywhere they are documented.
    if (code & 0x80000000u) {
        char hex[16];
        std::snprintf(hex, sizeof hex, "0x%08X", static_cast<unsigned>(code));
        return String("error ") + hex;
    }
    return String("error " + std::to_string(code));
}
