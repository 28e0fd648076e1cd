#include "audio/DecodedSize.h"

#include "audio/Voice.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

// The format tags SDL decodes, as the format chunk or the extensible format's subformat gives them.
constexpr std::uint16_t kPcm = 0x0001;
constexpr std::uint16_t kMsAdpcm = 0x0002;
constexpr std::uint16_t kFloat = 0x0003;
constexpr std::uint16_t kALaw = 0x0006;
constexpr std::uint16_t kMuLaw = 0x0007;
constexpr std::uint16_t kImaAdpcm = 0x0011;
constexpr std::uint16_t kExtensible = 0xFFFE;

std::uint16_t U16(const std::uint8_t* p)
{
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

std::uint32_t U32(const std::uint8_t* p)
{
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// a * b, or the largest value where that would overflow; every use only compares with a limit.
std::uint64_t Product(std::uint64_t a, std::uint64_t b)
{
    return b != 0 && a > std::numeric_limits<std::uint64_t>::max() / b ? std::numeric_limits<std::uint64_t>::max()
                                                                       : a * b;
}

} // namespace

std::optional<DecodedSize> DecodedSize::Of(std::span<const std::uint8_t> file)
{
    if (file.size() < 12 || std::memcmp(file.data(), "RIFF", 4) != 0 || std::memcmp(file.data() + 8, "WAVE", 4) != 0)
        return std::nullopt;
    // SDL takes the first format chunk and the first data chunk, which must come after it.
    std::span<const std::uint8_t> format;
    bool haveFormat = false;
    std::optional<std::uint64_t> dataBytes;
    for (std::size_t pos = 12; file.size() - pos >= 8 && !dataBytes;) {
        const std::uint8_t* chunk = file.data() + pos;
        const std::uint32_t length = U32(chunk + 4);
        const std::size_t available = file.size() - pos - 8;
        if (std::memcmp(chunk, "fmt ", 4) == 0 && !haveFormat) {
            format = file.subspan(pos + 8, std::min<std::size_t>(length, available));
            haveFormat = true;
        } else if (std::memcmp(chunk, "data", 4) == 0 && haveFormat) {
            dataBytes = length;
        }
        // Chunks are padded to an even length.
        const std::uint64_t next = std::uint64_t{length} + (length & 1);
        if (next > available)
            break;
        pos += 8 + static_cast<std::size_t>(next);
    }
    if (!dataBytes || format.size() < 16)
        return std::nullopt;

    const std::uint8_t* f = format.data();
    std::uint16_t tag = U16(f);
    const std::uint16_t channels = U16(f + 2);
    const std::uint32_t rate = U32(f + 4);
    const std::uint16_t blockAlign = U16(f + 12);
    const std::uint16_t bits = U16(f + 14);
    // The extensible format's subformat begins with the tag of the encoding.
    if (tag == kExtensible) {
        if (format.size() < 40)
            return std::nullopt;
        tag = U16(f + 24);
    }
    if (channels == 0 || rate == 0 || blockAlign == 0)
        return std::nullopt;

    DecodedSize size;
    std::uint64_t sampleBytes = 0;
    switch (tag) {
    case kPcm:
        if (bits != 8 && bits != 16 && bits != 24 && bits != 32)
            return std::nullopt;
        // SDL widens 24-bit samples to 32.
        sampleBytes = bits == 24 ? 4 : bits / 8;
        size.frames = *dataBytes / blockAlign;
        break;
    case kFloat:
        sampleBytes = 4;
        size.frames = *dataBytes / blockAlign;
        break;
    case kALaw:
    case kMuLaw:
        sampleBytes = 2;
        size.frames = *dataBytes / blockAlign;
        break;
    case kMsAdpcm:
    case kImaAdpcm: {
        // A block holds at most two frames for each of its bytes per channel, with two more in
        // its header; SDL refuses a header that claims more. A part block counts whole.
        sampleBytes = 2;
        const std::uint64_t framesPerBlock = 2 * std::uint64_t{blockAlign} / channels + 2;
        const std::uint64_t blocks = (*dataBytes + blockAlign - 1) / blockAlign;
        size.frames = Product(blocks, framesPerBlock);
        break;
    }
    default:
        return std::nullopt;
    }
    size.bytes = Product(Product(size.frames, channels), sampleBytes);
    // Where the product saturates, the result is still far above any limit: the largest value
    // over the highest rate a header can give is above 4 billion frames.
    size.outputFrames = Product(size.frames, kOutputRate) / rate;
    return size;
}
