/*
 * Checks how WindowDpi arrives at a density by giving it fake functions with fixed answers and
 * comparing Of() with the expected value. The fake monitor function also records its arguments in
 * two globals, which are reset before each case so that none can pass on what an earlier one left.
 * A last test looks up the system's real functions.
 */
#include "forms/WindowDpiWindows.h"

#include <gtest/gtest.h>

namespace {

// What the fake functions were asked.
HMONITOR g_askedMonitor = nullptr;
int g_askedType = -1;

UINT WINAPI WindowAt120(HWND)
{
    return 120;
}

UINT WINAPI WindowUnknown(HWND)
{
    // GetDpiForWindow returns 0 for an invalid window, so 0 has to count as no answer and lead on
    // to the monitor function.
    return 0;
}

HRESULT WINAPI MonitorAt168(HMONITOR monitor, int type, UINT* x, UINT* y)
{
    g_askedMonitor = monitor;
    g_askedType = type;
    *x = *y = 168;
    return S_OK;
}

HRESULT WINAPI MonitorFails(HMONITOR, int, UINT*, UINT*)
{
    // Leaves x and y unwritten, so the caller must go by the result code.
    return E_INVALIDARG;
}

UINT SystemDpi()
{
    // A null window gives the context of the whole screen, which must be released after reading.
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSX);
    ReleaseDC(nullptr, screen);
    return static_cast<UINT>(dpi);
}

} // namespace

// Without GetDpiForWindow, as on Windows 8.1, the density is that of the window's own monitor
// (its effective one, as the display settings scale it), not the system's.
TEST(WindowDpi, AsksTheNewestFunctionThereIsAndThenTheWindowsMonitor)
{
    HWND window = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    const struct {
        const char* system;
        WindowDpi functions;
        UINT expected;
        bool monitorAsked;
    } cases[] = {
        {"Windows 10", {WindowAt120, MonitorAt168}, 120, false},
        {"a window function that cannot say", {WindowUnknown, MonitorAt168}, 168, true},
        {"Windows 8.1", {nullptr, MonitorAt168}, 168, true},
        {"a monitor function that fails", {nullptr, MonitorFails}, SystemDpi(), false},
        {"Windows 8", {nullptr, nullptr}, SystemDpi(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.system);
        g_askedMonitor = nullptr;
        g_askedType = -1;
        EXPECT_EQ(c.functions.Of(window), c.expected);
        if (c.monitorAsked) {
            EXPECT_EQ(g_askedMonitor, MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST));
            EXPECT_EQ(g_askedType, 0) << "not MDT_EFFECTIVE_DPI";
        }
    }
    DestroyWindow(window);
}

TEST(WindowDpi, FindsTheSystemsFunctions)
{
    // Wine, as Windows 10, has both.
    EXPECT_NE(WindowDpi::System().forWindow, nullptr);
    EXPECT_NE(WindowDpi::System().forMonitor, nullptr);
}
