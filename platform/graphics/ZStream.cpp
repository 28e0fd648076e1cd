/*
 * Wraps zlib's inflate state, which keeps its position between calls. Set both input and output
 * before Inflate, which advances through them; the Available counts then tell which one needs
 * renewing. Neither buffer is copied, so both must stay alive while in use.
 */
#include "graphics/ZStream.h"

#include "core/Exception.h"

#include <limits>
#include <new>
#include <string>

ZStream::ZStream()
{
    const int rc = inflateInit(&stream_);
    // Running out of memory is reported as bad_alloc, apart from zlib's other start-up errors.
    if (rc == Z_MEM_ERROR)
        throw std::bad_alloc();
    if (rc != Z_OK)
        throw Exception(String(std::string("zlib: cannot start inflating: ") + ErrorText(rc)));
}

ZStream::~ZStream()
{
    inflateEnd(&stream_);
}

void ZStream::SkipCheckValue()
{
    inflateValidate(&stream_, 0);
}

void ZStream::SetInput(std::span<const std::uint8_t> input)
{
    // zlib counts in uInt, so a larger size would be cut short by the cast below.
    if (input.size() > std::numeric_limits<uInt>::max())
        throw Exception("zlib: input block larger than 4 GiB");
    // zlib's API is not const-correct; inflate never writes through next_in.
    stream_.next_in = const_cast<Bytef*>(input.data());
    stream_.avail_in = static_cast<uInt>(input.size());
}

void ZStream::SetOutput(std::span<std::uint8_t> output)
{
    if (output.size() > std::numeric_limits<uInt>::max())
        throw Exception("zlib: output block larger than 4 GiB");
    stream_.next_out = output.data();
    stream_.avail_out = static_cast<uInt>(output.size());
}

int ZStream::Inflate()
{
    return inflate(&stream_, Z_NO_FLUSH);
}

const char* ZStream::ErrorText(int code) const
{
    if (stream_.msg)
        return stream_.msg;
    return zError(code);
}
