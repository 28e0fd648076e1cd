/*
 * Locates the user's settings folder, reads a file up to a size limit, and replaces a file by way
 * of a temporary one. ReplaceContent creates the folders, then has TemporaryFile write, sync and
 * close before it renames; the order matters, since the rename is what makes the new content
 * visible. Failed system calls are reported as EInOutError with the system's text.
 */
#include "core/SettingsFile.h"

#include "core/SysUtils.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

[[noreturn]] void ThrowErrno(const std::string& what, int error)
{
    throw EInOutError(String::FromBytes(what + ": " + std::strerror(error)));
}

// Closes the descriptor and, unless told the file is kept, removes the temporary file.
class TemporaryFile {
public:
    explicit TemporaryFile(std::string pattern)
        : path_(std::move(pattern))
    {
        // mkstemp fills in the X's within path_ itself, so path_ names the created file from here
        // on.
        fd_ = mkstemp(path_.data());
        if (fd_ < 0)
            ThrowErrno("Cannot create " + path_, errno);
    }
    ~TemporaryFile()
    {
        // Still open only if Write did not get as far as its own close.
        if (fd_ >= 0)
            close(fd_);
        if (!kept_)
            unlink(path_.c_str());
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    void Write(std::string_view bytes)
    {
        while (!bytes.empty()) {
            const ssize_t written = write(fd_, bytes.data(), bytes.size());
            if (written < 0 && errno == EINTR)
                continue;
            // A write of zero bytes sets no errno, so it is reported as a full disk; a partial
            // write just continues with the rest.
            if (written <= 0)
                ThrowErrno("Cannot write " + path_, written < 0 ? errno : ENOSPC);
            bytes.remove_prefix(static_cast<std::size_t>(written));
        }
        // The data must be on disk before the rename makes it the file: otherwise a crash soon
        // after could leave an empty file under the old name.
        if (fsync(fd_) != 0)
            ThrowErrno("Cannot write " + path_, errno);
        // Given up before close, because a failed close must not be repeated by the destructor:
        // the number may already belong to another file.
        const int fd = fd_;
        fd_ = -1;
        if (close(fd) != 0)
            ThrowErrno("Cannot write " + path_, errno);
    }
    void RenameTo(const std::string& target)
    {
        if (rename(path_.c_str(), target.c_str()) != 0)
            ThrowErrno("Cannot replace " + target, errno);
        // The temporary name is gone after the rename, so the destructor has nothing to unlink.
        kept_ = true;
    }

private:
    std::string path_;
    int fd_ = -1;
    bool kept_ = false;
};

void MakeFolders(const std::string& folder)
{
    if (folder.empty())
        return;
    struct stat info { };
    if (stat(folder.c_str(), &info) == 0)
        return;
    // Starting at size - 2 skips the trailing slash: "/a/b/" yields the parent "/a/", and for
    // "/a/" the slash found is at 0, which ends the recursion.
    const auto slash = folder.find_last_of('/', folder.size() - 2);
    if (slash != std::string::npos && slash > 0)
        MakeFolders(folder.substr(0, slash + 1));
    // EEXIST is accepted because another process may create the folder between stat and mkdir.
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        ThrowErrno("Cannot create the folder " + folder, errno);
}

} // namespace

String SettingsStore::UserFolder(const String& programName)
{
    std::string base;
    const char* config = std::getenv("XDG_CONFIG_HOME");
    // XDG base directories must be absolute; a relative one is ignored.
    if (config && config[0] == '/') {
        base = config;
    } else {
        const char* home = std::getenv("HOME");
        if (!home || home[0] != '/')
            return String();
        base = std::string(home) + "/.config";
    }
    // With HOME "/h" and no XDG_CONFIG_HOME, the program "My Tuner" gets "/h/.config/my-tuner/".
    std::string name = AnsiLowerCase(programName).ToBytes();
    for (char& c : name)
        if (c == ' ')
            c = '-';
    return String::FromBytes(base + "/" + name + "/");
}

std::optional<std::string> SettingsStore::ReadContent(const String& fileName, std::size_t maxSize)
{
    const std::string path = fileName.ToBytes();
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT)
            return std::nullopt;
        ThrowErrno("cannot be read", errno);
    }
    std::string text;
    char buffer[4096];
    int error = 0;
    for (;;) {
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        // Saved at once, since the close below may change errno.
        if (got < 0)
            error = errno;
        if (got <= 0)
            break;
        text.append(buffer, static_cast<std::size_t>(got));
        // Checked after each block, so at most one buffer beyond maxSize is held; a file of
        // exactly maxSize passes.
        if (text.size() > maxSize) {
            close(fd);
            throw EInOutError("is too long for a settings file");
        }
    }
    close(fd);
    if (error)
        ThrowErrno("cannot be read", error);
    return text;
}

void SettingsStore::ReplaceContent(const String& fileName, std::string_view bytes)
{
    const std::string path = fileName.ToBytes();
    const auto slash = path.find_last_of('/');
    if (slash != std::string::npos)
        MakeFolders(path.substr(0, slash + 1));
    // The name extends the target's path, which keeps both in one folder: rename cannot move a
    // file between file systems. If a later step throws, the destructor removes the temporary
    // file.
    TemporaryFile temporary(path + ".XXXXXX");
    temporary.Write(bytes);
    temporary.RenameTo(path);
}
