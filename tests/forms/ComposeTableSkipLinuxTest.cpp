#include "forms/ComposeTableSkip.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace {

std::optional<std::string> Variable()
{
    const char* value = std::getenv("XCOMPOSEFILE");
    return value ? std::optional<std::string>(value) : std::nullopt;
}

} // namespace

// The empty table is only for the opening of the display: whatever the user had set, or not
// set, is there again afterwards, an empty value and one with spaces included.
TEST(ComposeTableSkip, PointsAtAnEmptyTableAndThenRestoresTheUsersSetting)
{
    const std::optional<std::string> outside = Variable();
    const std::optional<std::string> cases[] = {std::nullopt, "/home/player/.XCompose", "", "/tmp/my tables/C"};
    for (const std::optional<std::string>& before : cases) {
        SCOPED_TRACE(before.value_or("(unset)"));
        if (before)
            setenv("XCOMPOSEFILE", before->c_str(), 1);
        else
            unsetenv("XCOMPOSEFILE");
        {
            const ComposeTableSkip skip;
            EXPECT_EQ(Variable(), "/dev/null");
        }
        EXPECT_EQ(Variable(), before);
    }
    if (outside)
        setenv("XCOMPOSEFILE", outside->c_str(), 1);
    else
        unsetenv("XCOMPOSEFILE");
}
