#include "forms/ComposeTableSkip.h"

#include <cstdlib>

namespace {

// Both Xlib's input method and libxkbcommon read the table named here in place of the
// locale's, and take an empty file as an empty table.
constexpr const char* kVariable = "XCOMPOSEFILE";
constexpr const char* kEmptyTable = "/dev/null";

} // namespace

// Changing the environment is safe only while no other thread may read it; the display opens
// before the program starts any thread of its own.
ComposeTableSkip::ComposeTableSkip()
{
    if (const char* value = std::getenv(kVariable)) {
        hadValue_ = true;
        previous_ = value;
    }
    setenv(kVariable, kEmptyTable, 1);
}

// Only the opening of the display is to skip the table: the user's own setting comes back.
ComposeTableSkip::~ComposeTableSkip()
{
    if (hadValue_)
        setenv(kVariable, previous_.c_str(), 1);
    else
        unsetenv(kVariable);
}
