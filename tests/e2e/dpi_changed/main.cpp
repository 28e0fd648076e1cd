// Tells the tuner's window under Wine that its monitor's scale has changed, as Windows does when
// the scale is changed in the display settings: WM_DPICHANGED, sent (not posted) to the window,
// with the new dots per inch and the window's rectangle as the suggested one.
//
// Usage: send-dpi-changed <dots per inch>. Exits 0 once the window has handled the message, 1
// when there is no tuner window or the message could not be delivered.
#include <windows.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    const int dpi = argc == 2 ? std::atoi(argv[1]) : 0;
    if (dpi <= 0 || dpi > 0xFFFF) {
        std::fputs("usage: send-dpi-changed <dots per inch>\n", stderr);
        return 2;
    }
    // SDL's windows are of this class; in the tests' prefix the tuner's is the only one.
    HWND window = FindWindowW(L"SDL_app", nullptr);
    RECT rect{};
    DWORD process = 0;
    if (!window || !GetWindowRect(window, &rect) || !GetWindowThreadProcessId(window, &process)) {
        std::fputs("no tuner window\n", stderr);
        return 1;
    }
    // The suggested rectangle is read where the window lives, so it is written there.
    HANDLE target = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_WRITE, FALSE, process);
    void* remote = target ? VirtualAllocEx(target, nullptr, sizeof rect, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE)
                          : nullptr;
    DWORD_PTR answer = 0;
    const bool sent = remote && WriteProcessMemory(target, remote, &rect, sizeof rect, nullptr) &&
                      SendMessageTimeoutW(window, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(remote),
                                          SMTO_ABORTIFHUNG, 10000, &answer);
    if (remote)
        VirtualFreeEx(target, remote, 0, MEM_RELEASE);
    if (target)
        CloseHandle(target);
    if (!sent) {
        std::fprintf(stderr, "WM_DPICHANGED not delivered: error %lu\n", GetLastError());
        return 1;
    }
    return 0;
}
