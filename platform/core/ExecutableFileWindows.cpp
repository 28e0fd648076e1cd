#include "core/ExecutableFile.h"

#include "core/SysUtils.h"

#include <string>

#include <windows.h>

ExecutableFile ExecutableFile::Running()
{
    // GetModuleFileNameW cuts a path that does not fit and says so only by filling the whole
    // buffer; an install folder may lie deeper than MAX_PATH, so the buffer grows until the
    // path fits. Windows paths end at 32767 characters.
    for (DWORD size = MAX_PATH; size <= 65536; size *= 2) {
        std::wstring buffer(size, L'\0');
        const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), size);
        if (length == 0)
            break;
        if (length < size) {
            // wchar_t is UTF-16 here, as String is: nothing of the path is lost, lone
            // surrogates included.
            const String path(std::u16string(reinterpret_cast<const char16_t*>(buffer.data()), length));
            return {path, ExtractFileName(path)};
        }
    }
    // The system could not say; no file is looked for in the working directory then.
    return {"\\\\?\\unknown\\", String()};
}
