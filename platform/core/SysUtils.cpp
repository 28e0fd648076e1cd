#include "core/SysUtils.h"

namespace {

std::size_t AfterLastSeparator(const String& path)
{
    const auto pos = path.u16().find_last_of(u'/');
    return pos == std::u16string::npos ? 0 : pos + 1;
}

} // namespace

String ExtractFilePath(const String& path)
{
    return path.SubString(0, AfterLastSeparator(path));
}

String ExtractFileName(const String& path)
{
    return path.SubString(AfterLastSeparator(path));
}
