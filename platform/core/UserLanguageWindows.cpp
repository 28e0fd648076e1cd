#include "core/UserLanguage.h"

#include <windows.h>

std::string UserLanguage()
{
    wchar_t name[LOCALE_NAME_MAX_LENGTH] = {};
    const LCID locale = MAKELCID(GetUserDefaultUILanguage(), SORT_DEFAULT);
    if (LCIDToLocaleName(locale, name, LOCALE_NAME_MAX_LENGTH, 0) == 0)
        return std::string();
    // "zh-CN", "zh-Hant-TW": the language is what comes before the first dash.
    std::string language;
    for (const wchar_t* c = name; (*c >= L'a' && *c <= L'z') || (*c >= L'A' && *c <= L'Z'); ++c)
        language += static_cast<char>(*c | 0x20);
    return language;
}
