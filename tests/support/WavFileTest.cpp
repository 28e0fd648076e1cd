/*
 * Checks the WAV writer and reader against each other and against fixed bytes. Round trips cover
 * the sample formats, both header kinds and several channel counts, while separate tests pin
 * header offsets, clipping, streamed sizes and mixing. The rejection suite encodes one good file,
 * damages it in place and expects a particular message. Byte offsets rely on the canonical layout:
 * the fmt body starts at 20 and the samples at 44.
 */
#include "WavFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

using vtest::EncodeWav;
using vtest::WavFile;
using vtest::WavFormat;
using vtest::WavHeader;

namespace {

// A sine of amplitude 0.9, so only the two samples set by hand reach full scale. count must be at
// least 2 for those writes.
std::vector<float> Ramp(std::size_t count)
{
    std::vector<float> samples(count);
    for (std::size_t i = 0; i < count; ++i)
        samples[i] = static_cast<float>(std::sin(0.37 * static_cast<double>(i)) * 0.9);
    samples[0] = 1.0f; // full scale must survive each format
    samples[1] = -1.0f;
    return samples;
}

struct FormatCase {
    WavFormat format;
    WavHeader header;
    int channels;
    int rate;
    double tolerance; // half a step of the format
};

// Builds the test's name, such as S16Ext_2ch_44100. The array is indexed by the enum's value, so
// its order must follow WavFormat. Without "Ext" the two 16-bit stereo cases at 44100 would share
// a name, and gtest needs unique ones.
std::string Name(const FormatCase& c)
{
    const char* formats[] = {"U8", "S16", "S24", "S32", "F32"};
    return std::string(formats[static_cast<int>(c.format)]) + (c.header == WavHeader::Extensible ? "Ext" : "") + "_"
        + std::to_string(c.channels) + "ch_" + std::to_string(c.rate);
}

class WavRoundTripTest : public ::testing::TestWithParam<FormatCase> { };

} // namespace

TEST_P(WavRoundTripTest, ReadsBackWhatWasWritten)
{
    const FormatCase& c = GetParam();
    // 301 frames give an odd data size for mono U8 (301 bytes) and mono S24 (903 bytes), so the
    // RIFF size check below also covers odd lengths.
    std::vector<float> samples = Ramp(static_cast<std::size_t>(c.channels) * 301);
    std::vector<std::uint8_t> bytes = EncodeWav(samples, c.channels, c.rate, c.format, c.header);
    WavFile wav = WavFile::Parse(bytes);
    EXPECT_EQ(wav.channels, c.channels);
    EXPECT_EQ(wav.rate, c.rate);
    EXPECT_EQ(wav.format, c.format);
    ASSERT_EQ(wav.samples.size(), samples.size());
    // Full negative scale is exact in every format; full positive is one step short.
    EXPECT_FLOAT_EQ(wav.samples[1], -1.0f);
    for (std::size_t i = 0; i < samples.size(); ++i)
        ASSERT_NEAR(wav.samples[i], samples[i], c.tolerance + 1e-7) << "sample " << i;
    // The header's sizes agree with the file.
    ASSERT_GE(bytes.size(), 44u);
    // The cast keeps the top byte's shift by 24 out of the sign bit. The RIFF size leaves out its
    // own first 8 bytes.
    std::uint32_t riff = bytes[4] | bytes[5] << 8 | bytes[6] << 16 | static_cast<std::uint32_t>(bytes[7]) << 24;
    EXPECT_EQ(riff + 8, bytes.size());
}

// For U8, S16 and S24 the tolerance is one whole step, because +1.0 is stored one step short: in
// U8 it reads back as 127/128. S32's steps are finer than a float resolves near 1.0, so 1e-7 is
// enough there.
INSTANTIATE_TEST_SUITE_P(Formats, WavRoundTripTest,
                         ::testing::Values(FormatCase{WavFormat::U8, WavHeader::Canonical, 1, 8000, 1.0 / 128},
                                           FormatCase{WavFormat::U8, WavHeader::Canonical, 2, 22050, 1.0 / 128},
                                           FormatCase{WavFormat::S16, WavHeader::Canonical, 1, 48000, 1.0 / 32768},
                                           FormatCase{WavFormat::S16, WavHeader::Canonical, 2, 44100, 1.0 / 32768},
                                           FormatCase{WavFormat::S16, WavHeader::Extensible, 2, 44100, 1.0 / 32768},
                                           FormatCase{WavFormat::S24, WavHeader::Canonical, 1, 96000, 1.0 / 8388608},
                                           FormatCase{WavFormat::S24, WavHeader::Extensible, 6, 48000, 1.0 / 8388608},
                                           FormatCase{WavFormat::S32, WavHeader::Canonical, 2, 192000, 1e-7},
                                           FormatCase{WavFormat::F32, WavHeader::Canonical, 1, 11025, 0.0},
                                           FormatCase{WavFormat::F32, WavHeader::Extensible, 2, 48000, 0.0}),
                         [](const auto& info) { return Name(info.param); });

TEST(WavFileTest, CanonicalSixteenBitMonoHeader)
{
    std::vector<float> samples = {0.0f, 0.5f, -0.5f};
    std::vector<std::uint8_t> bytes = EncodeWav(samples, 1, 48000, WavFormat::S16);
    ASSERT_EQ(bytes.size(), 44u + 6u);
    // 42 is the 50-byte file less 8. 80 BB 00 00 is 48000, and 00 77 01 00 is 96000 bytes per
    // second, from 48000 frames of 2 bytes.
    const std::uint8_t expected[44]
        = {'R', 'I', 'F',  'F',  42, 0, 0,    0,    'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16,  0,   0, 0, 1, 0,
           1,   0,   0x80, 0xBB, 0,  0, 0x00, 0x77, 1,   0,   2,   0,   16,  0,   'd', 'a', 't', 'a', 6, 0, 0, 0};
    EXPECT_EQ(std::memcmp(bytes.data(), expected, 44), 0);
    EXPECT_EQ(bytes[46], 0x00); // 0.5 * 32768 = 0x4000, little-endian
    EXPECT_EQ(bytes[47], 0x40);
}

TEST(WavFileTest, ExtensibleHeaderCarriesTheSubFormat)
{
    std::vector<float> samples(4, 0.25f);
    std::vector<std::uint8_t> bytes = EncodeWav(samples, 2, 48000, WavFormat::F32, WavHeader::Extensible);
    EXPECT_EQ(bytes[16], 40); // fmt chunk size
    EXPECT_EQ(bytes[20], 0xFE); // WAVE_FORMAT_EXTENSIBLE
    EXPECT_EQ(bytes[21], 0xFF);
    // The sub-format lies 24 bytes into the fmt body, and 20 + 24 = 44.
    EXPECT_EQ(bytes[44], 3); // sub-format: IEEE float
}

TEST(WavFileTest, ClipsOutOfRangeSamplesForIntegerFormats)
{
    std::vector<float> samples = {1.5f, -2.0f};
    WavFile wav = WavFile::Parse(EncodeWav(samples, 1, 8000, WavFormat::S16));
    // The largest 16-bit value is 32767, so positive clipping stops one step below 1.0, while
    // -32768 gives exactly -1.0.
    EXPECT_NEAR(wav.samples[0], 32767.0 / 32768.0, 1e-7);
    EXPECT_EQ(wav.samples[1], -1.0f);
}

TEST(WavFileTest, StreamedDataSizeMeansRestOfFile)
{
    std::vector<float> samples = {0.1f, 0.2f, 0.3f, 0.4f};
    std::vector<std::uint8_t> bytes = EncodeWav(samples, 2, 8000, WavFormat::S16);
    // Bytes 40 to 43 hold the data size; all ones is the reader's unknown-size mark. The 8 bytes
    // that follow make 2 stereo frames of 4 bytes.
    for (int i = 40; i < 44; ++i)
        bytes[i] = 0xFF;
    WavFile wav = WavFile::Parse(bytes);
    EXPECT_EQ(wav.Frames(), 2u);
}

TEST(WavFileTest, MixesChannelsToMono)
{
    // The frames average to (0.5 - 0.5) / 2 = 0 and (0.25 + 0.75) / 2 = 0.5. These are exact in
    // binary, so plain equality works.
    std::vector<float> samples = {0.5f, -0.5f, 0.25f, 0.75f};
    WavFile wav = WavFile::Parse(EncodeWav(samples, 2, 8000, WavFormat::F32));
    EXPECT_EQ(wav.Mono(), (std::vector<float>{0.0f, 0.5f}));
    EXPECT_DOUBLE_EQ(wav.Seconds(), 2.0 / 8000);
}

namespace {

// One way to spoil a good file. name becomes part of the gtest name, so it may hold only letters
// and digits; message need only occur somewhere in the error text.
struct BadCase {
    std::string name;
    std::function<void(std::vector<std::uint8_t>&)> damage;
    std::string message;
};

class WavRejectTest : public ::testing::TestWithParam<BadCase> { };

} // namespace

TEST_P(WavRejectTest, RejectsWithAClearMessage)
{
    // 16 mono samples of 2 bytes make 32 bytes of data and a file of 76, the sizes the cases below
    // rely on.
    std::vector<float> samples(16, 0.1f);
    std::vector<std::uint8_t> bytes = EncodeWav(samples, 1, 8000, WavFormat::S16);
    GetParam().damage(bytes);
    try {
        WavFile::Parse(bytes);
        // Reached only when Parse does not throw. FAIL records the failure and returns, so the
        // handler below is not involved.
        FAIL() << "accepted";
    } catch (const vtest::WavError& error) {
        EXPECT_NE(std::string(error.what()).find(GetParam().message), std::string::npos) << error.what();
    }
}

// Offsets in the fmt chunk: 16 its size, 20 the tag, 22 channels, 32 block align, 34 bits. Each
// edit changes a low byte only. Truncated leaves 66 bytes, so 22 remain where the header claims
// 32. NoData cuts at 36, right after the fmt chunk. Parse checks format, then channels, then block
// align, which decides the message when one edit breaks several rules.
INSTANTIATE_TEST_SUITE_P(Damage, WavRejectTest,
                         ::testing::Values(BadCase{"NotRiff", [](auto& b) { b[0] = 'X'; }, "not a RIFF/WAVE"},
                                           BadCase{"Empty", [](auto& b) { b.clear(); }, "not a RIFF/WAVE"},
                                           BadCase{"Adpcm", [](auto& b) { b[20] = 2; }, "unsupported format tag 2"},
                                           BadCase{"TwelveBits", [](auto& b) { b[34] = 12; }, "12 bits"},
                                           BadCase{"BadBlockAlign", [](auto& b) { b[32] = 3; }, "block align"},
                                           BadCase{"NoChannels", [](auto& b) { b[22] = 0; }, "channel count"},
                                           BadCase{"Truncated", [](auto& b) { b.resize(b.size() - 10); },
                                                   "claims 32 bytes"},
                                           BadCase{"NoData", [](auto& b) { b.resize(36); }, "no data chunk"},
                                           BadCase{"FmtTooShort", [](auto& b) { b[16] = 8; }, "bad fmt chunk size"}),
                         [](const auto& info) { return info.param.name; });

TEST(WavFileTest, FileRoundTripAndRawCapture)
{
    // The process id keeps test runs at the same time out of each other's folder.
    auto dir = std::filesystem::temp_directory_path() / ("vt-wavfile-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    // Multiples of 1/8, which 24 bits hold exactly, so the samples can be compared with ==.
    std::vector<float> samples = {0.5f, -0.25f, 0.125f, 0.0f};
    vtest::WriteWav(dir / "a.wav", samples, 2, 44100, WavFormat::S24);
    WavFile wav = WavFile::Read(dir / "a.wav");
    EXPECT_EQ(wav.samples, samples);

    {
        // The inner scope closes the stream, so the bytes are flushed before ReadRawS16 opens the
        // file.
        std::ofstream raw(dir / "a.raw", std::ios::binary);
        const unsigned char bytes[] = {0x00, 0x40, 0x00, 0xC0, 0xFF}; // 0.5, -0.5 and a stray byte
        raw.write(reinterpret_cast<const char*>(bytes), sizeof bytes);
    }
    // 5 / 2 = 2 whole mono frames, so the stray fifth byte is ignored.
    WavFile capture = WavFile::ReadRawS16(dir / "a.raw", 1, 48000);
    EXPECT_EQ(capture.samples, (std::vector<float>{0.5f, -0.5f}));
    EXPECT_THROW(WavFile::Read(dir / "missing.wav"), vtest::WavError);
    std::filesystem::remove_all(dir);
}
