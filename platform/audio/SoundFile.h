#pragma once

#include "audio/AudioError.h"
#include "core/String.h"

#include <array>
#include <cstddef>
#include <cstdint>

// A sound file opened for reading through the platform's own file interface, one backend
// file per platform (SoundFileLinux.cpp, SoundFileWindows.cpp). Opening never blocks on what
// is not a regular file, and the path reaches the system whole, whatever its script or length.
class SoundFile {
public:
    // What tells one version of a file from another: device, file id, size and times.
    using Identity = std::array<std::uint64_t, 7>;

    static constexpr const char* kNotAFile = "it is a folder, a pipe or a device, not an ordinary file";

    SoundFile() = default;
    ~SoundFile();
    SoundFile(const SoundFile&) = delete;
    SoundFile& operator=(const SoundFile&) = delete;

    // Opens a regular file; on failure says why, in the system's own words where it has them.
    AudioError Open(const String& path);
    std::uint64_t Size() const { return size_; }
    const Identity& Id() const { return id_; }
    // Reads up to `size` bytes at `offset`: how many it got (fewer when the file shrank), or
    // -1 on a read error, which ReadError then describes.
    std::int64_t ReadAt(void* out, std::size_t size, std::uint64_t offset);
    const AudioError& ReadError() const { return readError_; }

    // Lets the heap hand the short-lived buffers of a decode back to the system when they are
    // freed, instead of keeping them for good.
    static void ReturnLargeBlocksToSystem();

private:
    std::intptr_t handle_ = -1;
    std::uint64_t size_ = 0;
    Identity id_{};
    AudioError readError_;
};
