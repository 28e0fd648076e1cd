#pragma once

#include <string>

// The language the user reads the desktop in, as its ISO 639 code in lower case ("en", "zh");
// empty when the system does not say. Linux: the first of LC_ALL, LC_MESSAGES and LANG that is
// set, as gettext takes it; Windows: the user's interface language.
std::string UserLanguage();
