#include "audio/SoundFile.h"

#include "core/SysUtilsWindows.h"

#include <algorithm>
#include <string>

#include <windows.h>

namespace {

// The system's own words for an error.
AudioError SystemFailure(AudioError::Kind kind, DWORD error)
{
    return AudioError::FromLibrary(kind, nullptr, SystemErrorText(error).ToUtf8().c_str());
}

AudioError OpenError(DWORD error)
{
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_BAD_NETPATH:
    case ERROR_INVALID_DRIVE:
        return SystemFailure(AudioError::Kind::NoSuchFile, error);
    default:
        return SystemFailure(AudioError::Kind::Unreadable, error);
    }
}

std::uint64_t Join(DWORD high, DWORD low)
{
    return static_cast<std::uint64_t>(high) << 32 | low;
}

} // namespace

SoundFile::~SoundFile()
{
    if (handle_ != -1)
        CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

AudioError SoundFile::Open(const String& path)
{
    if (path.u16().find(u'\0') != std::u16string::npos)
        return AudioError(AudioError::Kind::NoSuchFile, "the name holds a null character");
    const String fullPath = ExtendedLengthPath(path);
    const std::wstring systemPath(reinterpret_cast<const wchar_t*>(fullPath.c_str()), fullPath.Length());
    const DWORD attributes = GetFileAttributesW(systemPath.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return AudioError(AudioError::Kind::Unreadable, kNotAFile);
    // Others may go on reading, writing or replacing the file while it is read.
    const HANDLE file
        = CreateFileW(systemPath.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return OpenError(GetLastError());
    handle_ = reinterpret_cast<std::intptr_t>(file);
    // A pipe or a device opened by name would block a read on the GUI thread.
    if (GetFileType(file) != FILE_TYPE_DISK)
        return AudioError(AudioError::Kind::Unreadable, kNotAFile);
    BY_HANDLE_FILE_INFORMATION info;
    // A rewrite in place may keep the size and the last-write time (which any program can set
    // back); the change time moves with every write and with every change of the times.
    FILE_BASIC_INFO times;
    if (!GetFileInformationByHandle(file, &info)
        || !GetFileInformationByHandleEx(file, FileBasicInfo, &times, sizeof times))
        return SystemFailure(AudioError::Kind::Unreadable, GetLastError());
    size_ = Join(info.nFileSizeHigh, info.nFileSizeLow);
    id_ = {info.dwVolumeSerialNumber,
           Join(info.nFileIndexHigh, info.nFileIndexLow),
           size_,
           Join(info.ftLastWriteTime.dwHighDateTime, info.ftLastWriteTime.dwLowDateTime),
           Join(info.ftCreationTime.dwHighDateTime, info.ftCreationTime.dwLowDateTime),
           static_cast<std::uint64_t>(times.ChangeTime.QuadPart),
           0};
    return AudioError();
}

std::int64_t SoundFile::ReadAt(void* out, std::size_t size, std::uint64_t offset)
{
    auto* bytes = static_cast<std::uint8_t*>(out);
    std::size_t got = 0;
    while (got < size) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(size - got, 1u << 30));
        OVERLAPPED at{};
        at.Offset = static_cast<DWORD>(offset + got);
        at.OffsetHigh = static_cast<DWORD>((offset + got) >> 32);
        DWORD n = 0;
        if (!ReadFile(reinterpret_cast<HANDLE>(handle_), bytes + got, chunk, &n, &at)) {
            const DWORD error = GetLastError();
            if (error == ERROR_HANDLE_EOF)
                break;
            readError_ = SystemFailure(AudioError::Kind::Unreadable, error);
            return -1;
        }
        if (n == 0)
            break; // the file shrank under us
        got += n;
    }
    return static_cast<std::int64_t>(got);
}

void SoundFile::ReturnLargeBlocksToSystem()
{
    // The Windows heap hands blocks of this size back to the system by itself.
}
