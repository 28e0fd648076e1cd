#pragma once

#include <cstdint>
#include <optional>
#include <span>

// What SDL's WAV decoder will make of a file, judged from its format chunk and the length of its
// data chunk before anything is decoded. SDL decodes the whole data chunk into one buffer before
// any of it can be checked, and some encodings grow on the way: IMA ADPCM fourfold.
struct DecodedSize {
    // The sample frames SDL decodes, at most.
    std::uint64_t frames = 0;
    // The bytes of SDL's buffer for them, at most.
    std::uint64_t bytes = 0;
    // The frames they make at the output's rate, at most.
    std::uint64_t outputFrames = 0;

    // The data chunk's length is taken as its header gives it (WaveDecoder cuts chunks to the
    // file first). Nothing for a file without a format chunk and a data chunk after it, or in an
    // encoding SDL does not decode either: SDL refuses those itself.
    static std::optional<DecodedSize> Of(std::span<const std::uint8_t> file);
};
