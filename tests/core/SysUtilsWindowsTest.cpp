#include "WindowsFolders.h"
#include "core/ExecutableFile.h"
#include "core/SysUtils.h"
#include "core/SysUtilsWindows.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <windows.h>

using namespace vtest;

namespace {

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

// Paths reach the system in the extended-length form, which lifts MAX_PATH and takes every name
// literally: normalised first, as the system would without the prefix; device paths as they are.
TEST(SysUtilsWindows, ExtendedLengthPathsAreNormalisedFirst)
{
    wchar_t current[MAX_PATH + 1];
    const DWORD length = GetCurrentDirectoryW(MAX_PATH + 1, current);
    ASSERT_GT(length, 2u);
    ASSERT_EQ(current[1], L':') << "the working directory is on a drive";
    const std::wstring here(current, length);
    const std::wstring deep(300, L'd');
    struct Case {
        const char* what;
        std::wstring path;
        std::wstring expected;
    } cases[] = {
        {"a full path", L"C:\\Tones\\a1.wav", L"\\\\?\\C:\\Tones\\a1.wav"},
        {"forward slashes", L"C:/Tones/a1.wav", L"\\\\?\\C:\\Tones\\a1.wav"},
        {"dot and dot-dot", L"C:\\Tones\\old\\..\\.\\a1.wav", L"\\\\?\\C:\\Tones\\a1.wav"},
        {"deeper than MAX_PATH, with dot-dot", L"C:\\" + deep + L"\\x\\..\\a1.wav",
         L"\\\\?\\C:\\" + deep + L"\\a1.wav"},
        {"a share", L"\\\\server\\share\\Tones\\..\\a1.wav", L"\\\\?\\UNC\\server\\share\\a1.wav"},
        {"a share with forward slashes", L"//server/share/a1.wav", L"\\\\?\\UNC\\server\\share\\a1.wav"},
        {"relative to the working directory", L"Tones\\a1.wav",
         L"\\\\?\\" + here + (here.back() == L'\\' ? L"" : L"\\") + L"Tones\\a1.wav"},
        {"a device path", L"\\\\.\\C:\\a\\g.wav", L"\\\\.\\C:\\a\\g.wav"},
        {"a device path with forward slashes", L"//./C:/a/g.wav", L"//./C:/a/g.wav"},
        {"already extended", L"\\\\?\\C:\\a\\..\\g.wav", L"\\\\?\\C:\\a\\..\\g.wav"},
        {"empty", L"", L""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Wide(ExtendedLengthPath(FromWide(c.path))), c.expected) << c.what;
}

// Not a test of its own: the copies started by the test below report their path through it.
TEST(SysUtilsWindows, ReportsItsPathWhenAsked)
{
    const char* report = std::getenv(kReportVariable);
    if (!report || !*report)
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

    TempFolder temp(L"vt-sysutils-");
    const std::filesystem::path report = temp.path() + L"\\report";
    _putenv_s(kReportVariable, report.string().c_str());
    std::vector<const char*> notStarted;
    for (const FolderCase& c : InstallFolders()) {
        const std::wstring exe = temp.Make(c.folder) + L"\\Tuner Copy.exe";
        ASSERT_TRUE(CopyFileW(Long(self).c_str(), Long(exe).c_str(), FALSE)) << c.what;
        DeleteFileW(report.wstring().c_str());
        const DWORD code = RunProgram(exe, L"--gtest_filter=SysUtilsWindows.ReportsItsPathWhenAsked");
        // Wine, and Windows without long paths enabled, start no program from so deep a folder.
        if (code == kNotStarted && c.what == kDeepFolder) {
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

// The system's words for an error end without the message table's full stop and line break;
// a code it has no words for is still named, an HRESULT in the hex it is documented in.
TEST(SysUtilsWindows, ErrorCodesAreNamedInTheSystemsWords)
{
    const String missing = SystemErrorText(ERROR_FILE_NOT_FOUND);
    ASSERT_FALSE(missing.IsEmpty());
    const std::string text = missing.ToUtf8();
    EXPECT_EQ(text.find_last_not_of(".\r\n"), text.size() - 1) << text;
    EXPECT_NE(text.find("error 2"), 0u) << "the system has words for a missing file";

    EXPECT_EQ(SystemErrorText(0x0000FFFEu).ToUtf8(), "error 65534");
    // An HRESULT of the audio engine (AUDCLNT_E_DEVICE_INVALIDATED), in words or in hex.
    const std::string invalidated = SystemErrorText(0x88890004u).ToUtf8();
    ASSERT_FALSE(invalidated.empty());
    EXPECT_NE(invalidated.back(), '.') << invalidated;
    EXPECT_NE(invalidated, "error 2290679812") << "an HRESULT is named in hex";
}
