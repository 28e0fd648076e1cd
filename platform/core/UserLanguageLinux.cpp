#include "core/UserLanguage.h"

#include <cctype>
#include <cstdlib>

std::string UserLanguage()
{
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(variable);
        if (!value || !*value)
            continue;
        // "zh_CN.UTF-8", "zh_TW@radical": the language is what comes before the territory.
        std::string language;
        for (const char* c = value; std::isalpha(static_cast<unsigned char>(*c)); ++c)
            language += static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
        // "C" and "POSIX" name no language.
        return language == "c" || language == "posix" ? std::string() : language;
    }
    return std::string();
}
