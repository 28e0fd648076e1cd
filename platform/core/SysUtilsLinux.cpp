#include "core/SysUtils.h"
#include "core/SysUtilsLinux.h"

#include <string>
#include <vector>

#include <locale.h>
#include <unistd.h>
#include <wctype.h>

namespace {

// glibc's C.UTF-8 carries Unicode's simple case mappings whatever the user's locale is. Where it
// is not installed, the C locale maps ASCII alone.
locale_t UnicodeLocale()
{
    static const locale_t locale = [] {
        const locale_t unicode = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t{});
        return unicode ? unicode : newlocale(LC_CTYPE_MASK, "C", locale_t{});
    }();
    return locale;
}

std::vector<std::string>& Arguments()
{
    static std::vector<std::string> arguments;
    return arguments;
}

// glibc hands every initialiser in .init_array the program's arguments, so they are kept here
// without the entry point having to pass them on.
void KeepArguments(int argc, char** argv, char**)
{
    for (int i = 0; i < argc && argv && argv[i]; ++i)
        Arguments().emplace_back(argv[i]);
}

[[gnu::used, gnu::section(".init_array")]] void (*g_keepArguments)(int, char**, char**) = KeepArguments;

} // namespace

const std::vector<String>& ProgramArguments()
{
    static const std::vector<String> arguments = [] {
        std::vector<String> converted;
        for (const std::string& argument : Arguments())
            converted.push_back(String::FromBytes(argument));
        return converted;
    }();
    return arguments;
}

bool IsPathDelimiter(char16_t c)
{
    return c == u'/';
}

char32_t UnicodeLowerCase(char32_t c)
{
    const locale_t locale = UnicodeLocale();
    return locale ? static_cast<char32_t>(towlower_l(static_cast<wint_t>(c), locale)) : c;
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
