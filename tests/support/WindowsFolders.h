#pragma once

// Folders of every script and depth for the Windows tests, reached through the long-path form.

#include "core/String.h"

#include <string>
#include <vector>

#include <windows.h>

namespace vtest {

// The long-path form of a full path, which Windows takes beyond MAX_PATH.
inline std::wstring Long(const std::wstring& path)
{
    return L"\\\\?\\" + path;
}

inline String FromWide(const std::wstring& text)
{
    return String(std::u16string(reinterpret_cast<const char16_t*>(text.data()), text.size()));
}

inline std::wstring Wide(const String& text)
{
    return std::wstring(reinterpret_cast<const wchar_t*>(text.c_str()), text.Length());
}

// A folder of its own in the temporary folder, removed with all it holds.
class TempFolder {
public:
    explicit TempFolder(const wchar_t* prefix)
    {
        wchar_t temp[MAX_PATH + 1];
        const DWORD length = GetTempPathW(MAX_PATH + 1, temp);
        path_ = std::wstring(temp, length) + prefix + std::to_wstring(GetCurrentProcessId());
        CreateDirectoryW(Long(path_).c_str(), nullptr);
    }
    ~TempFolder() { Remove(Long(path_)); }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::wstring& path() const { return path_; }

    // Makes the folders of `relative` (separated by "\") one by one below this one; the full path.
    std::wstring Make(const std::wstring& relative) const
    {
        std::wstring path = path_;
        for (std::size_t start = 0; start < relative.size();) {
            const std::size_t end = std::min(relative.find(L'\\', start), relative.size());
            path += L"\\" + relative.substr(start, end - start);
            CreateDirectoryW(Long(path).c_str(), nullptr);
            start = end + 1;
        }
        return path;
    }

private:
    static void Remove(const std::wstring& path)
    {
        WIN32_FIND_DATAW found;
        const HANDLE find = FindFirstFileW((path + L"\\*").c_str(), &found);
        if (find != INVALID_HANDLE_VALUE) {
            do {
                const std::wstring name = found.cFileName;
                if (name == L"." || name == L"..")
                    continue;
                if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                    Remove(path + L"\\" + name);
                else
                    DeleteFileW((path + L"\\" + name).c_str());
            } while (FindNextFileW(find, &found));
            FindClose(find);
        }
        RemoveDirectoryW(path.c_str());
    }

    std::wstring path_;
};

struct FolderCase {
    const char* what;
    std::wstring folder;
};

constexpr const char* kDeepFolder = "deeper than MAX_PATH";

// Where an installed program may lie: folders in other scripts, with spaces, and deeper than
// MAX_PATH (260 characters).
inline std::vector<FolderCase> InstallFolders()
{
    return {
        {"Chinese", L"小提琴调音器"},
        {"Cyrillic with spaces", L"Настройка скрипки\\Новая папка"},
        {"Greek and an emoji", L"Βιολί 🎻"},
        {kDeepFolder,
         L"A folder name of forty characters, about\\"
         L"A folder name of forty characters, about\\"
         L"Ещё одна папка с длинным названием, да\\"
         L"A folder name of forty characters, about\\"
         L"小提琴 folder name of forty characters\\"
         L"A folder name of forty characters, about\\"
         L"A folder name of forty characters, about"},
    };
}

} // namespace vtest
