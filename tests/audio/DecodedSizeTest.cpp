#include "LittleEndian.h"
#include "audio/DecodedSize.h"
#include "audio/WaveDecoder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

using vtest::Put16;
using vtest::Put32;

namespace {

constexpr std::uint16_t kPcm = 1, kMsAdpcm = 2, kFloat = 3, kMuLaw = 7, kImaAdpcm = 0x11, kMp3 = 0x55;

void PutChunk(std::vector<std::uint8_t>& out, const char* id, const std::vector<std::uint8_t>& body)
{
    out.insert(out.end(), id, id + 4);
    Put32(out, static_cast<std::uint32_t>(body.size()));
    out.insert(out.end(), body.begin(), body.end());
    if (body.size() & 1)
        out.push_back(0);
}

struct Format {
    std::uint16_t tag;
    std::uint16_t channels;
    std::uint32_t rate;
    std::uint16_t blockAlign;
    std::uint16_t bits;
    // Written into the extensible format's subformat instead of the tag, where not 0.
    std::uint16_t extensibleTag = 0;
    // The ADPCM header's frames per block, where not 0.
    std::uint16_t framesPerBlock = 0;
};

std::vector<std::uint8_t> FormatChunk(const Format& f)
{
    std::vector<std::uint8_t> body;
    Put16(body, f.extensibleTag ? 0xFFFE : f.tag);
    Put16(body, f.channels);
    Put32(body, f.rate);
    Put32(body, f.rate * f.blockAlign);
    Put16(body, f.blockAlign);
    Put16(body, f.bits);
    if (f.extensibleTag) {
        Put16(body, 22);
        Put16(body, f.bits);
        Put32(body, 0);
        const std::uint8_t guid[] = {0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71};
        Put16(body, f.extensibleTag);
        body.insert(body.end(), std::begin(guid), std::end(guid));
    } else if (f.framesPerBlock) {
        Put16(body, 2);
        Put16(body, f.framesPerBlock);
    }
    return body;
}

// A WAV file of the format whose data chunk claims `dataBytes` and holds `held` of them.
std::vector<std::uint8_t> File(const Format& f, std::uint32_t dataBytes, std::size_t held = 0)
{
    std::vector<std::uint8_t> file = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
    PutChunk(file, "fmt ", FormatChunk(f));
    file.insert(file.end(), {'d', 'a', 't', 'a'});
    Put32(file, dataBytes);
    file.resize(file.size() + held);
    const auto riff = static_cast<std::uint32_t>(file.size() - 8);
    for (int i = 0; i < 4; ++i)
        file[4 + i] = static_cast<std::uint8_t>(riff >> (8 * i));
    return file;
}

// The file of the report: IMA ADPCM, 8 channels at 384 kHz, 2 KiB blocks.
const Format kHostile{kImaAdpcm, 8, 384000, 2048, 4, 0, 505};

} // namespace

// Frames and bytes as SDL decodes them, at most, for every encoding it takes: a bound that is
// exact where SDL's own count is, and above it by no more than a block's header for ADPCM.
TEST(DecodedSize, BoundsWhatSdlDecodesForEveryEncoding)
{
    struct Case {
        const char* what;
        Format format;
        std::uint32_t dataBytes;
        std::uint64_t frames, bytes, outputFrames;
    } cases[] = {
        {"16-bit mono at the output's rate", {kPcm, 1, 48000, 2, 16}, 96000, 48000, 96000, 48000},
        {"8-bit mono at 8 kHz", {kPcm, 1, 8000, 1, 8}, 8000, 8000, 8000, 48000},
        {"24-bit stereo, widened to 32", {kPcm, 2, 96000, 6, 24}, 600, 100, 800, 50},
        {"float stereo", {kFloat, 2, 44100, 8, 32}, 8 * 44100, 44100, 352800, 48000},
        {"mu-law, widened to 16", {kMuLaw, 1, 8000, 1, 8}, 8000, 8000, 16000, 48000},
        {"extensible 16-bit stereo", {kPcm, 2, 48000, 4, 16, kPcm}, 4800, 1200, 4800, 1200},
        // 2 KiB blocks of 8 channels hold at most 2 * 2048 / 8 + 2 frames.
        {"IMA ADPCM, the hostile file of 61 MB", kHostile, 64'000'000, 31250 * 514, 31250 * 514 * 16, 31250 * 514 / 8},
        {"MS ADPCM with a part block",
         {kMsAdpcm, 2, 22050, 1024, 4, 0, 1012},
         10241,
         11 * 1026,
         11 * 1026 * 4,
         11 * 1026 * 48000 / 22050},
    };
    for (const Case& c : cases) {
        const std::optional<DecodedSize> size = DecodedSize::Of(File(c.format, c.dataBytes));
        ASSERT_TRUE(size) << c.what;
        EXPECT_EQ(size->frames, c.frames) << c.what;
        EXPECT_EQ(size->bytes, c.bytes) << c.what;
        EXPECT_EQ(size->outputFrames, c.outputFrames) << c.what;
    }
}

// What SDL refuses itself is left to it, so that its own words reach the user.
TEST(DecodedSize, LeavesWhatSdlRefusesToSdl)
{
    std::vector<std::uint8_t> dataFirst = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
    PutChunk(dataFirst, "data", std::vector<std::uint8_t>(4));
    PutChunk(dataFirst, "fmt ", FormatChunk({kPcm, 1, 48000, 2, 16}));
    const std::vector<std::uint8_t> shortFormat = [] {
        std::vector<std::uint8_t> file = File({kPcm, 1, 48000, 2, 16}, 0);
        file[16] = 14;
        return file;
    }();
    const struct {
        const char* what;
        std::vector<std::uint8_t> file;
    } cases[] = {
        {"no chunks", {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A', 'V', 'E'}},
        {"data before the format", dataFirst},
        {"a format chunk too short", shortFormat},
        {"MP3", File({kMp3, 2, 44100, 1, 0}, 1000)},
        {"no channels", File({kPcm, 0, 48000, 2, 16}, 1000)},
        {"no block size", File({kPcm, 1, 48000, 0, 16}, 1000)},
        {"12-bit PCM", File({kPcm, 1, 48000, 2, 12}, 1000)},
    };
    for (const auto& c : cases)
        EXPECT_FALSE(DecodedSize::Of(c.file)) << c.what;
}

// A file within the size limit that would decode to four times its size at 8 channels and
// 384 kHz is refused before SDL decodes any of it, as any unplayable file; one of the same
// encoding that decodes to less plays.
TEST(DecodedSize, DecoderRefusesWhatWouldDecodePastTheLimit)
{
    // Blocks of silence: a header of sample 0 and step 0 per channel, then zero nibbles.
    const std::size_t blocks = WaveDecoder::kMaxDecodedBytes / (2 * 8 * 514) + 1;
    SoundBuffer out;
    const AudioError refused = WaveDecoder::Decode(File(kHostile, blocks * 2048, blocks * 2048), out);
    EXPECT_EQ(refused.GetKind(), AudioError::Kind::CannotPlay) << refused.Text().ToUtf8();
    EXPECT_TRUE(out.empty());

    const AudioError played = WaveDecoder::Decode(File(kHostile, 20 * 2048, 20 * 2048), out);
    EXPECT_EQ(played.GetKind(), AudioError::Kind::None) << played.Text().ToUtf8();
    EXPECT_NEAR(static_cast<double>(out.size()), 20 * 505 / 8.0, 2);
}
