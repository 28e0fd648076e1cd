#include "core/ExecutableFile.h"
#include "core/SysUtils.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <windows.h>

namespace {

std::wstring Wide(const String& text)
{
    return std::wstring(reinterpret_cast<const wchar_t*>(text.c_str()), text.Length());
}

String FromWide(const std::wstring& text)
{
    return String(std::u16string(reinterpret_cast<const char16_t*>(text.data()), text.size()));
}

// The long-path form of a full path, which Windows takes beyond MAX_PATH.
std::wstring Long(const std::wstring& path)
{
    return L"\\\\?\\" + path;
}

// A folder of its own in the temporary folder, removed with all it holds.
class TempFolder {
public:
    TempFolder()
    {
        wchar_t temp[MAX_PATH + 1];
        const DWORD length = GetTempPathW(MAX_PATH + 1, temp);
        path_ = std::wstring(temp, length) + L"vt-sysutils-" + std::to_wstring(GetCurrentProcessId());
        CreateDirectoryW(Long(path_).c_str(), nullptr);
    }
    ~TempFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(std::filesystem::path(Long(path_)), ignored);
    }
    const std::wstring& path() const { return path_; }

private:
    std::wstring path_;
};

// Makes `relative`'s folders one by one below `base`; returns the full path.
std::wstring MakeFolders(const std::wstring& base, const std::wstring& relative)
{
    std::wstring path = base;
    std::size_t start = 0;
    while (start < relative.size()) {
        const std::size_t end = std::min(relative.find(L'\\', start), relative.size());
        path += L"\\" + relative.substr(start, end - start);
        CreateDirectoryW(Long(path).c_str(), nullptr);
        start = end + 1;
    }
    return path;
}

constexpr DWORD kNotStarted = static_cast<DWORD>(-1);

// Runs the executable at `exe` (a full path) with `arguments` and waits for it; its exit code.
DWORD RunProgram(const std::wstring& exe, std::wstring arguments)
{
    std::wstring commandLine = L"\"" + exe + L"\" " + arguments;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(Long(exe).c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process))
        return kNotStarted;
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return code;
}

constexpr const char* kReportVariable = "VT_REPORT_EXECUTABLE_PATH";

} // namespace

TEST(SysUtilsWindows, PathsSplitAtEitherSlash)
{
    struct Case {
        const char16_t* path;
        const char16_t* directory;
        const char16_t* name;
    } cases[] = {
        {u"C:\\Program Files\\Tuner\\TUNER.EXE", u"C:\\Program Files\\Tuner\\", u"TUNER.EXE"},
        {u"C:/Tools/tuner.exe", u"C:/Tools/", u"tuner.exe"},
        {u"\\\\?\\C:\\深\\a1.wav", u"\\\\?\\C:\\深\\", u"a1.wav"},
        {u"\\\\server\\share\\x.exe", u"\\\\server\\share\\", u"x.exe"},
        {u"tuner.exe", u"", u"tuner.exe"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ExtractFilePath(c.path), String(c.directory)) << String(c.path).ToUtf8();
        EXPECT_EQ(ExtractFileName(c.path), String(c.name)) << String(c.path).ToUtf8();
    }
}

// Not a test of its own: the copies started by the test below report their path through it.
TEST(SysUtilsWindows, ReportsItsPathWhenAsked)
{
    const char* report = std::getenv(kReportVariable);
    if (!report)
        GTEST_SKIP() << "run by ExecutablePathIsWholeInAnyFolder";
    const std::u16string path = ExecutableFile::Running().path.u16();
    std::ofstream(report, std::ios::binary).write(reinterpret_cast<const char*>(path.data()), path.size() * 2);
}

TEST(SysUtilsWindows, ExecutablePathIsWholeInAnyFolder)
{
    const std::wstring self = Wide(ExecutableFile::Running().path);
    ASSERT_GE(self.size(), 3u);
    EXPECT_EQ(self.substr(1, 2), L":\\");
    EXPECT_EQ(Wide(ExtractFileName(FromWide(self))), L"test_core.exe");
    if (std::getenv(kReportVariable))
        GTEST_SKIP() << "a copy started by this test";

    TempFolder temp;
    const std::string report = std::filesystem::path(temp.path() + L"\\report").string();
    _putenv_s(kReportVariable, report.c_str());
    struct Case {
        const char* what;
        std::wstring folder;
    } cases[] = {
        {"Chinese", L"小提琴调音器"},
        {"Cyrillic with spaces", L"Настройка скрипки\\Новая папка"},
        {"deeper than MAX_PATH",
         L"A folder name of forty characters, about\\"
         L"A folder name of forty characters, about\\"
         L"Ещё одна папка с длинным названием, да\\"
         L"A folder name of forty characters, about\\"
         L"小提琴 folder name of forty characters\\"
         L"A folder name of forty characters, about\\"
         L"A folder name of forty characters, about"},
    };
    std::vector<const char*> notStarted;
    for (const Case& c : cases) {
        const std::wstring exe = MakeFolders(temp.path(), c.folder) + L"\\Tuner Copy.exe";
        if (std::string(c.what) == "deeper than MAX_PATH")
            ASSERT_GT(exe.size(), static_cast<std::size_t>(MAX_PATH));
        ASSERT_TRUE(CopyFileW(Long(self).c_str(), Long(exe).c_str(), FALSE)) << c.what;
        DeleteFileW(std::filesystem::path(report).wstring().c_str());
        const DWORD code = RunProgram(exe, L"--gtest_filter=SysUtilsWindows.ReportsItsPathWhenAsked");
        // Wine, and Windows without long paths enabled, start no program from so deep a folder.
        if (code == kNotStarted && exe.size() > MAX_PATH) {
            notStarted.push_back(c.what);
            continue;
        }
        ASSERT_EQ(code, 0u) << c.what;
        std::ifstream in(report, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const std::wstring reported(reinterpret_cast<const wchar_t*>(bytes.data()), bytes.size() / 2);
        // The system may name it with or without the long-path prefix; the rest is exact.
        EXPECT_TRUE(reported == exe || reported == Long(exe)) << c.what << ": " << FromWide(reported).ToUtf8();
    }
    _putenv_s(kReportVariable, "");
    if (!notStarted.empty())
        GTEST_SKIP() << "the system started no program from the folder " << notStarted.front();
}
