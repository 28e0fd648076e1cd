#include "forms/DisplayScale.h"

#include "core/String.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

namespace {

// The whole text as a number, or NaN when anything else is in it.
double Number(std::string_view text)
{
    double value = NAN;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return NAN;
    return value;
}

} // namespace

double DisplayScale::Sane(double scale)
{
    // NaN fails both comparisons and falls through to 1 with the other absurd values.
    if (scale >= 1 && scale <= kMax)
        return scale;
    return 1;
}

double DisplayScale::FromWindowsDpi(unsigned dpi)
{
    // Below 96, as for the other desktops, the picture keeps its designed size.
    return dpi > 96 ? std::min(dpi / 96.0, kMax) : 1;
}

std::string_view DisplayScale::XftDpi(std::string_view resources)
{
    while (!resources.empty()) {
        const auto end = resources.find('\n');
        const std::string_view line = resources.substr(0, end);
        resources = end == std::string_view::npos ? std::string_view() : resources.substr(end + 1);
        const auto colon = line.find(':');
        if (colon != std::string_view::npos && TrimSpaces(line.substr(0, colon)) == "Xft.dpi")
            return TrimSpaces(line.substr(colon + 1));
    }
    return {};
}

double DisplayScale::FromX11Settings(const char* gdkScale, std::string_view resources)
{
    // GTK lets a set GDK_SCALE decide alone, so a broken one gives 1 rather than Xft.dpi.
    if (gdkScale && *gdkScale) {
        const double scale = Number(TrimSpaces(gdkScale));
        return scale == std::floor(scale) ? Sane(scale) : 1;
    }
    const std::string_view dpi = XftDpi(resources);
    if (dpi.empty())
        return 1;
    return Sane(Number(dpi) / 96);
}
