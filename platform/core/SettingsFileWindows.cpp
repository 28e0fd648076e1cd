/*
 * Finds, reads and replaces settings files through the Win32 file API. A read gathers the whole
 * file in memory, up to a size limit. A write goes to a temporary file beside the target, is
 * flushed, and is then moved over it, so a failed write leaves the old file in place. Failures
 * become EInOutError with the system's text, taken from the thread's last error code.
 */
#include "core/SettingsFile.h"

#include "core/SysUtils.h"
#include "core/SysUtilsWindows.h"

#include <string>

#include <windows.h>

namespace {

std::wstring Wide(const String& text)
{
    // wchar_t is UTF-16 here, as String is.
    return std::wstring(reinterpret_cast<const wchar_t*>(text.c_str()), text.Length());
}

// Reads the thread's last error code itself, so a caller that makes other system calls after the
// failure must save the code and put it back first.
[[noreturn]] void ThrowLastError(const String& what)
{
    throw EInOutError(what + ": " + SystemErrorText(GetLastError()));
}

// Closes its handle on every way out of a scope, exceptions included. A copy would close the same
// handle twice, so keep one owner.
struct Handle {
    HANDLE h = INVALID_HANDLE_VALUE;
    ~Handle()
    {
        if (h != INVALID_HANDLE_VALUE)
            CloseHandle(h);
    }
};

// Creates parents before children by recursion: "C:\a\b\" first calls itself with "C:\a\", whose
// only earlier slash is the drive root's at index 2, where the recursion stops.
void MakeFolders(const std::wstring& folder)
{
    if (folder.empty() || GetFileAttributesW(folder.c_str()) != INVALID_FILE_ATTRIBUTES)
        return;
    // Starting at size - 2 skips the trailing slash, so the search finds the one before the last
    // folder name.
    const auto slash = folder.find_last_of(L"\\/", folder.size() - 2);
    if (slash != std::wstring::npos && slash > 2)
        MakeFolders(folder.substr(0, slash + 1));
    // Another process may create the folder between the check above and this call, so "already
    // exists" counts as success.
    if (!CreateDirectoryW(folder.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
        ThrowLastError(String(std::u16string(reinterpret_cast<const char16_t*>(folder.c_str()))));
}

} // namespace

String SettingsStore::UserFolder(const String& programName)
{
    const DWORD size = GetEnvironmentVariableW(L"APPDATA", nullptr, 0);
    // The size includes the terminating null: 0 means the variable is not set, 1 that it is empty.
    if (size <= 1)
        return String();
    std::wstring appData(size, L'\0');
    appData.resize(GetEnvironmentVariableW(L"APPDATA", appData.data(), size));
    if (appData.empty())
        return String();
    const String base(std::u16string(reinterpret_cast<const char16_t*>(appData.c_str()), appData.size()));
    return base + "\\" + programName + "\\";
}

// A missing file or folder gives nullopt, while an empty file gives an empty string; any other
// failure throws.
std::optional<std::string> SettingsStore::ReadContent(const String& fileName, std::size_t maxSize)
{
    Handle file{CreateFileW(Wide(fileName).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)};
    if (file.h == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
            return std::nullopt;
        SetLastError(error);
        ThrowLastError("cannot be read");
    }
    std::string text;
    char buffer[4096];
    for (;;) {
        DWORD got = 0;
        if (!::ReadFile(file.h, buffer, sizeof buffer, &got, nullptr))
            ThrowLastError("cannot be read");
        if (got == 0)
            break;
        text.append(buffer, got);
        // Checked after each block, so at most 4096 bytes beyond the limit are held before the
        // throw.
        if (text.size() > maxSize)
            throw EInOutError("is too long for a settings file");
    }
    return text;
}

void SettingsStore::ReplaceContent(const String& fileName, std::string_view bytes)
{
    const std::wstring path = Wide(fileName);
    const auto slash = path.find_last_of(L"\\/");
    if (slash != std::wstring::npos)
        MakeFolders(path.substr(0, slash + 1));
    // The process id keeps two programs from writing to the same temporary file. Being in the
    // target's folder, it can be moved by a rename.
    const std::wstring temporary = path + L"." + std::to_wstring(GetCurrentProcessId()) + L".tmp";
    {
        Handle file{
            CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr)};
        if (file.h == INVALID_HANDLE_VALUE)
            ThrowLastError(fileName + ".tmp cannot be created");
        DWORD written = 0;
        // The data must be on disk before the move makes it the file.
        if (!WriteFile(file.h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr)
            || written != bytes.size() || !FlushFileBuffers(file.h)) {
            const DWORD error = GetLastError();
            // The file was opened without sharing, so it must be closed before it can be deleted.
            // Resetting the handle keeps the destructor from closing it again.
            CloseHandle(file.h);
            file.h = INVALID_HANDLE_VALUE;
            DeleteFileW(temporary.c_str());
            SetLastError(error);
            ThrowLastError(fileName + " cannot be written");
        }
    }
    if (!MoveFileExW(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        const DWORD error = GetLastError();
        DeleteFileW(temporary.c_str());
        SetLastError(error);
        ThrowLastError(fileName + " cannot be replaced");
    }
}
