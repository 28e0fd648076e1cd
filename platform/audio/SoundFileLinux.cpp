#include "audio/SoundFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <malloc.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

AudioError OpenErrno(int error)
{
    switch (error) {
    case ENOENT:
    case ENOTDIR:
    case ELOOP:
    case ENAMETOOLONG:
        return AudioError::FromLibrary(AudioError::Kind::NoSuchFile, nullptr, std::strerror(error));
    case ENXIO: // a socket or a FIFO whose other end is not there
    case ENODEV:
        return AudioError(AudioError::Kind::Unreadable, SoundFile::kNotAFile);
    default:
        return AudioError::FromLibrary(AudioError::Kind::Unreadable, nullptr, std::strerror(error));
    }
}

std::uint64_t Unsigned(auto value)
{
    return static_cast<std::uint64_t>(value);
}

} // namespace

SoundFile::~SoundFile()
{
    if (handle_ >= 0)
        ::close(static_cast<int>(handle_));
}

AudioError SoundFile::Open(const String& path)
{
    const std::string bytes = path.ToBytes();
    if (bytes.find('\0') != std::string::npos)
        return AudioError(AudioError::Kind::NoSuchFile, "the name holds a null character");
    // Non-blocking so that a FIFO without a writer cannot hold the GUI thread in open().
    const int fd = ::open(bytes.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return OpenErrno(errno);
    handle_ = fd;
    struct stat st { };
    if (::fstat(fd, &st) != 0)
        return OpenErrno(errno);
    if (!S_ISREG(st.st_mode))
        return AudioError(AudioError::Kind::Unreadable, kNotAFile);
    size_ = Unsigned(st.st_size);
    id_ = {Unsigned(st.st_dev),         Unsigned(st.st_ino),          size_,
           Unsigned(st.st_mtim.tv_sec), Unsigned(st.st_mtim.tv_nsec), Unsigned(st.st_ctim.tv_sec),
           Unsigned(st.st_ctim.tv_nsec)};
    return AudioError();
}

std::int64_t SoundFile::ReadAt(void* out, std::size_t size, std::uint64_t offset)
{
    auto* bytes = static_cast<std::uint8_t*>(out);
    std::size_t got = 0;
    while (got < size) {
        const ssize_t n = ::pread(static_cast<int>(handle_), bytes + got, size - got, static_cast<off_t>(offset + got));
        if (n > 0)
            got += static_cast<std::size_t>(n);
        else if (n == 0)
            break; // the file shrank under us
        else if (errno != EINTR) {
            readError_ = AudioError::FromLibrary(AudioError::Kind::Unreadable, nullptr, std::strerror(errno));
            return -1;
        }
    }
    return static_cast<std::int64_t>(got);
}

void SoundFile::ReturnLargeBlocksToSystem()
{
    // Served from mmap, blocks go back to the system when freed, instead of staying in the
    // heap for good once the allocator has raised its own threshold.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
}
