#include "AudioFixture.h"
#include "WavFile.h"
#include "audio/WaveDecoder.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

using audio_test::Sine;

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

void PutU32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
}

// 0.2 s of S16 mono at 48 kHz: a 44-byte canonical header, the data chunk's size at byte 40.
std::vector<std::uint8_t> ToneWav()
{
    return vtest::EncodeWav(Sine(440.0, 48000, 0.2), 1, 48000, vtest::WavFormat::S16);
}

struct ChunkLie {
    const char* name;
    std::vector<std::uint8_t> (*make)();
    // Frames expected at 48 kHz, or 0 when the file must be refused.
    std::size_t frames;
};

// A chunk header may claim up to 4 GiB whatever the file holds. Found by the tone-file
// fuzzer: SDL allocated the claimed size before reading, so a 148-byte file asked for 4 GiB.
const ChunkLie kChunkLies[] = {
    {"DataChunkClaims4GiB",
     [] {
         auto bytes = ToneWav();
         PutU32(bytes, 40, 0xFFFFFFFFu);
         return bytes;
     },
     9600},
    {"DataChunkClaims4GiBAndTheFileIsCutMidFrame",
     [] {
         auto bytes = ToneWav();
         PutU32(bytes, 40, 0xFFFFFFFFu);
         bytes.resize(44 + 4801);
         return bytes;
     },
     2400},
    {"UnknownChunkBeforeDataClaims4GiB",
     [] {
         auto bytes = ToneWav();
         const std::uint8_t list[] = {'L', 'I', 'S', 'T', 0xF0, 0xFF, 0xFF, 0xFF, 'I', 'N', 'F', 'O'};
         bytes.insert(bytes.begin() + 36, std::begin(list), std::end(list));
         return bytes;
     },
     0},
};

void PrintTo(const ChunkLie& lie, std::ostream* os)
{
    *os << lie.name;
}

class ChunkBounds : public ::testing::TestWithParam<ChunkLie> { };

// Decodes in a child whose address space is capped well below 4 GiB, so an allocation of the
// claimed size fails there instead of passing unnoticed on a machine with memory to spare.
TEST_P(ChunkBounds, DecodingAllocatesNoMoreThanTheFileHolds)
{
    if (kAddressSanitizer)
        GTEST_SKIP() << "AddressSanitizer reserves more address space than the cap allows";
    const std::vector<std::uint8_t> bytes = GetParam().make();
    const std::size_t expected = GetParam().frames;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const rlimit cap{std::size_t{2} << 30, std::size_t{2} << 30};
        ::setrlimit(RLIMIT_AS, &cap);
        SoundBuffer out;
        const AudioError error = WaveDecoder::Decode(bytes, out);
        int code;
        if (expected == 0)
            code = error && out.empty() ? 0 : 1;
        else
            code = !error && out.size() + 48 >= expected && out.size() <= expected + 48 ? 0 : 2;
        ::_exit(code);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the decoder crashed";
    EXPECT_EQ(WEXITSTATUS(status), 0) << (WEXITSTATUS(status) == 1 ? "the file was not refused"
                                                                   : "the frames that are there were not played");
}

INSTANTIATE_TEST_SUITE_P(Wav, ChunkBounds, ::testing::ValuesIn(kChunkLies),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
