#include "core/ExecutableFileLinux.h"

#include "core/SysUtils.h"
#include "core/SysUtilsLinux.h"
#include "core/UniqueHandle.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include <sys/auxv.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

using Identity = ExecutableClues::Identity;

constexpr const char* kSelfLink = "/proc/self/exe";

std::string DirectoryOf(const std::string& path)
{
    return path.substr(0, path.rfind('/') + 1);
}

// The path with a final symbolic link followed, each link's relative target taken from the
// link's own directory; the directories on the way keep their links, which lead to the same
// place. Empty for a loop or a link that cannot be read.
std::string FollowFinalLinks(std::string path)
{
    // As many links as the system itself follows in one path.
    for (int links = 0; links <= 40; ++links) {
        struct stat status;
        if (lstat(path.c_str(), &status) != 0)
            return {};
        if (!S_ISLNK(status.st_mode))
            return path;
        const std::string target = ReadLinkTarget(String::FromBytes(path)).ToBytes();
        if (target.empty())
            return {};
        path = target.front() == '/' ? target : DirectoryOf(path) + target;
    }
    return {};
}

std::string StartDirectory()
{
    // glibc finds a directory whose path is longer than the system call can give by walking up.
    const std::unique_ptr<char, decltype(&std::free)> dir(getcwd(nullptr, 0), &std::free);
    return dir ? std::string(dir.get()) : std::string();
}

std::optional<Identity> IdentityOf(const char* path)
{
    struct stat status;
    if (stat(path, &status) != 0)
        return std::nullopt;
    return Identity{status.st_dev, status.st_ino};
}

bool Same(const Identity& a, const Identity& b)
{
    return a.device == b.device && a.inode == b.inode;
}

// The file the program's own image was mapped from: the mapping that holds its program headers.
// The dynamic loader, when started itself, points AT_PHDR at the program it loaded.
std::optional<Identity> ImageIdentity()
{
    const unsigned long headers = getauxval(AT_PHDR);
    if (headers == 0)
        return std::nullopt;
    // C's streams, so that the C++ ones and their locales stay out of the executable: this is
    // its only file read line by line.
    const UniqueHandle<std::FILE, std::fclose> maps(std::fopen("/proc/self/maps", "re"));
    if (!maps)
        return std::nullopt;
    // getline grows its buffer to the longest line, so that a long path is never read as two lines.
    char* buffer = nullptr;
    std::size_t capacity = 0;
    const std::unique_ptr<char*, void (*)(char**)> owned(&buffer, [](char** p) { std::free(*p); });
    while (getline(&buffer, &capacity, maps.get()) >= 0) {
        unsigned long start = 0, end = 0, inode = 0;
        unsigned major = 0, minor = 0;
        if (std::sscanf(buffer, "%lx-%lx %*s %*s %x:%x %lu", &start, &end, &major, &minor, &inode) == 5
            && start <= headers && headers < end) {
            if (inode == 0)
                return std::nullopt;
            return Identity{makedev(major, minor), static_cast<ino_t>(inode)};
        }
    }
    return std::nullopt;
}

} // namespace

ExecutableFile ExecutableFile::Running()
{
    ExecutableClues clues;
    clues.image = ImageIdentity();
    // The link's path may be too long to read, and yet the file it names can be looked at.
    const std::optional<Identity> linkedFile = IdentityOf(kSelfLink);
    const String linked = ReadLinkTarget(kSelfLink);
    const bool absolute = !linked.IsEmpty() && linked[0] == u'/';
    // Started through the dynamic loader, the link names the loader rather than the program.
    if (absolute && (!clues.image || (linkedFile && Same(*linkedFile, *clues.image))))
        return {linked, ExtractFileName(linked)};
    if (!clues.image)
        clues.image = linkedFile;
    clues.startDir = StartDirectory();

    // The path handed to execve, or to the loader by loaders that pass it on as AT_EXECFN; older
    // loaders leave the program only its first argument, which is trusted only where the image
    // can confirm it.
    const char* startedAs[]
        = {reinterpret_cast<const char*>(getauxval(AT_EXECFN)), clues.image ? program_invocation_name : nullptr};
    ExecutableFile found{kSelfLink, String()};
    for (const char* path : startedAs) {
        if (!path)
            continue;
        clues.startedAs = path;
        found = LocateExecutable(clues);
        if (found.path != kSelfLink)
            return found;
    }
    // Where nothing else leads to the image, the system's own word.
    return absolute ? ExecutableFile{linked, ExtractFileName(linked)} : found;
}

ExecutableFile LocateExecutable(const ExecutableClues& clues)
{
    const String name = ExtractFileName(String::FromBytes(clues.startedAs));
    const ExecutableFile unknown{kSelfLink, name};
    if (clues.startedAs.empty())
        return unknown;
    std::string path = clues.startedAs;
    if (path.front() != '/') {
        if (clues.startDir.empty() || clues.startDir.front() != '/')
            return unknown;
        path = clues.startDir + (clues.startDir.back() == '/' ? "" : "/") + path;
    }
    path = FollowFinalLinks(std::move(path));
    struct stat status;
    if (path.empty() || stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
        return unknown;
    // The path may lead to another file by now, through a link or directory changed since the
    // start; only the running image's own directory is the executable's.
    if (clues.image && !Same({status.st_dev, status.st_ino}, *clues.image))
        return unknown;
    const String found = String::FromBytes(path);
    return {found, ExtractFileName(found)};
}
