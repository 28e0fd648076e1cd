#pragma once

#include <windows.h>

// The dots per inch of a window's monitor, asked the newest way the system offers:
// GetDpiForWindow from Windows 10 1607 on; GetDpiForMonitor of the window's monitor on
// Windows 8.1, where each monitor has a density of its own; the system's density before that.
// Both functions are looked up at run time, so that older systems still start.
class WindowDpi {
public:
    using ForWindowFunction = UINT(WINAPI*)(HWND);
    // GetDpiForMonitor; its second parameter is MONITOR_DPI_TYPE, MDT_EFFECTIVE_DPI being 0.
    using ForMonitorFunction = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);

    // The functions this system has; those it lacks are null.
    static const WindowDpi& System();

    // The window's dots per inch, from the first function that answers; the system's density
    // when none does, and 96 when even that is unknown.
    UINT Of(HWND window) const;

    ForWindowFunction forWindow = nullptr;
    ForMonitorFunction forMonitor = nullptr;
};
