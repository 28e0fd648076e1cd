#include "core/ExecutableFile.h"

#include "core/SysUtils.h"

#include <cstdlib>
#include <memory>

#include <sys/auxv.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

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

} // namespace

ExecutableFile ExecutableFile::Running()
{
    const String linked = ReadLinkTarget(kSelfLink);
    if (!linked.IsEmpty() && linked[0] == u'/')
        return {linked, ExtractFileName(linked)};
    Clues clues;
    if (const auto startedAs = reinterpret_cast<const char*>(getauxval(AT_EXECFN)))
        clues.startedAs = startedAs;
    clues.startDir = StartDirectory();
    // The link's path may be too long to read, and yet the file it names can be looked at.
    struct stat image;
    if (stat(kSelfLink, &image) == 0)
        clues.image = Clues::Identity{image.st_dev, image.st_ino};
    return Locate(clues);
}

ExecutableFile ExecutableFile::Locate(const Clues& clues)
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
    if (clues.image && (status.st_dev != clues.image->device || status.st_ino != clues.image->inode))
        return unknown;
    const String found = String::FromBytes(path);
    return {found, ExtractFileName(found)};
}
