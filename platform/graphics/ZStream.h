#pragma once

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <span>

// Owns a zlib inflate stream and ends it on destruction. The caller drives it with
// SetInput/SetOutput/Inflate and turns failures into errors of its own domain, using
// ErrorText for zlib's description of what went wrong.
class ZStream {
public:
    ZStream();
    ~ZStream();
    ZStream(const ZStream&) = delete;
    ZStream& operator=(const ZStream&) = delete;

    // Stops zlib from computing and verifying the Adler-32 check value (for fuzzing).
    void SkipCheckValue();

    // Both spans must not exceed 4 GiB - 1, zlib's per-call limit.
    void SetInput(std::span<const std::uint8_t> input);
    void SetOutput(std::span<std::uint8_t> output);
    std::size_t AvailableIn() const { return stream_.avail_in; }
    std::size_t AvailableOut() const { return stream_.avail_out; }

    // One call of inflate(); returns zlib's result code.
    int Inflate();

    // zlib's message for the last failure, or its generic text for `code`.
    const char* ErrorText(int code) const;

private:
    z_stream stream_{};
};
