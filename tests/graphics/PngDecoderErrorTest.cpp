/*
 * Hands PngDecoder::Decode one broken PNG after another and checks that each is refused with
 * EInvalidGraphic and a message naming the fault. Small helpers start from one valid 2 x 2 RGB
 * image and replace its header, its compressed stream or single bytes. The fault table pairs a
 * function that builds such a file with a piece of the expected message, and the parameterised
 * test runs once per entry. Several files stop right after the bad chunk, so the messages also pin
 * down when a check has to happen.
 */
#include "PngBuilder.h"

#include "core/Exception.h"
#include "graphics/PngDecoder.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

namespace {

// Two rows of 6 bytes; pixel (1,1) is the last three, 100, 110, 120.
const Bytes kRgbPixels = {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120};

// The image data of the 2 x 2 RGB image above, unfiltered.
Bytes RawRows(std::uint8_t filter = 0)
{
    // The single filter serves both rows. The result is 14 bytes with the filter bytes at offsets
    // 0 and 7, and byte counts and offsets in the fault table depend on that.
    return PngBuilder::Filter(kRgbPixels, 6, 3, Bytes{filter});
}

// Writes only the signature and IHDR, so a caller can add chunks or stop early. The default
// header, 2 x 2 with 8-bit RGB, matches RawRows().
PngBuilder Start(const Bytes& header = PngBuilder::Header(2, 2, 8, 2))
{
    PngBuilder png;
    png.Signature().Chunk("IHDR", header);
    return png;
}

// The image data stays that of the 2 x 2 RGB image whatever the header says, so the header fault
// must be reported before the data is judged. Data() refers into a temporary builder; returning by
// value copies the bytes before it is gone.
Bytes WithHeader(const Bytes& header)
{
    return Start(header).Chunk("IDAT", PngBuilder::ZlibStored(RawRows())).Chunk("IEND", {}).Data();
}

Bytes WithStream(const Bytes& stream)
{
    return Start().Chunk("IDAT", stream).Chunk("IEND", {}).Data();
}

// The 14 raw bytes fit in one stored block, so the IDAT body has 25 bytes: 2 of zlib header, 5 of
// block header, 14 of data and 4 of Adler-32. The CRC of IHDR is at 29.
Bytes Valid()
{
    return WithStream(PngBuilder::ZlibStored(RawRows()));
}

// Changes its own copy. at() throws for an offset outside the file, so a wrong offset cannot go
// unnoticed.
Bytes Patched(Bytes png, std::size_t at, std::uint8_t value)
{
    png.at(at) = value;
    return png;
}

// XOR with 0xFF changes the byte whatever it held, while Patched() has no effect if the value is
// already there.
Bytes Flipped(Bytes png, std::size_t at)
{
    png.at(at) ^= 0xFF;
    return png;
}

// The length must not exceed the current size, or resize() would pad with zero bytes instead of
// cutting.
Bytes Prefix(Bytes bytes, std::size_t length)
{
    bytes.resize(length);
    return bytes;
}

Bytes Concat(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Chunk offsets in Valid(): IHDR at 8, IDAT at 33 (body at 41).
constexpr std::size_t kIdatBody = 41;

const Bytes kPalette = {0, 0, 0, 255, 255, 255};

// The image is 2 x 1, so indices must hold two bytes; the 0 put before them is the filter byte.
// The callback decides which PLTE and tRNS chunks come before IDAT, and in what order.
Bytes PaletteImage(const Bytes& indices, const std::function<void(PngBuilder&)>& beforeIdat)
{
    PngBuilder png = Start(PngBuilder::Header(2, 1, 8, 3));
    beforeIdat(png);
    return png.Chunk("IDAT", PngBuilder::ZlibStored(Concat(Bytes{0}, indices))).Chunk("IEND", {}).Data();
}

// make builds the file when the test runs. message may be any fragment of the error text, not
// necessarily all of it.
struct Fault {
    const char* name;
    std::function<Bytes()> make;
    const char* message;
};

// Bytes{0} is one zero byte, but Bytes(12, 1) is twelve bytes of value 1, so braces and
// parentheses must not be swapped. Where a file ends right after the bad chunk, the decoder has to
// object at that chunk, or the message would be about a missing one. Setting offset 33 to 0x80
// changes the top byte of the IDAT length and turns 25 into 2147483673.
const Fault kFaults[] = {
    {"Empty", [] { return Bytes{}; }, "bad signature"},
    {"BadSignature", [] { return Patched(Valid(), 1, 'Q'); }, "not a PNG file (bad signature)"},
    {"OnlySignature", [] { return PngBuilder().Signature().Data(); }, "IHDR chunk is missing"},
    {"BadCrcInHeader", [] { return Flipped(Valid(), 29); }, "bad CRC in chunk IHDR"},
    {"BadCrcInImageData", [] { return Flipped(Valid(), kIdatBody + 3); }, "bad CRC in chunk IDAT"},
    {"FirstChunkNotHeader",
     [] { return PngBuilder().Signature().Chunk("IDAT", PngBuilder::ZlibStored(RawRows())).Chunk("IEND", {}).Data(); },
     "IHDR chunk is missing (first chunk is IDAT)"},
    {"HeaderTooShort", [] { return WithHeader(Bytes(12, 1)); }, "IHDR chunk has length 12, expected 13"},
    {"ZeroWidth", [] { return WithHeader(PngBuilder::Header(0, 2, 8, 2)); }, "invalid image size 0 x 2"},
    {"ZeroHeight", [] { return WithHeader(PngBuilder::Header(2, 0, 8, 2)); }, "invalid image size 2 x 0"},
    {"WidthAboveSignedRange", [] { return WithHeader(PngBuilder::Header(0x80000000u, 1, 8, 2)); },
     "invalid image size 2147483648 x 1"},
    {"WidthAboveLimit", [] { return WithHeader(PngBuilder::Header(16385, 1, 8, 2)); }, "larger than supported"},
    {"TooManyPixels", [] { return WithHeader(PngBuilder::Header(16384, 16384, 8, 2)); },
     "image size 16384 x 16384 is larger than supported"},
    {"HugeRowsOverflow", [] { return WithHeader(PngBuilder::Header(0x7FFFFFFF, 0x7FFFFFFF, 8, 6)); },
     "larger than supported"},
    {"InvalidColourType", [] { return WithHeader(PngBuilder::Header(2, 2, 8, 1)); }, "invalid colour type 1"},
    {"InvalidBitDepth", [] { return WithHeader(PngBuilder::Header(2, 2, 4, 2)); },
     "invalid bit depth 4 for colour type 2"},
    {"SixteenBitRgb", [] { return WithHeader(PngBuilder::Header(2, 2, 16, 2)); },
     "unsupported bit depth 16 for colour type 2"},
    {"SubByteGrey", [] { return WithHeader(PngBuilder::Header(2, 2, 2, 0)); },
     "unsupported bit depth 2 for colour type 0"},
    {"Interlaced", [] { return WithHeader(PngBuilder::Header(2, 2, 8, 2, 1)); }, "unsupported interlaced image"},
    {"UnknownInterlace", [] { return WithHeader(PngBuilder::Header(2, 2, 8, 2, 2)); }, "unknown interlace method 2"},
    {"UnknownCompression", [] { return WithHeader(Patched(PngBuilder::Header(2, 2, 8, 2), 10, 1)); },
     "unknown compression method 1"},
    {"UnknownFilterMethod", [] { return WithHeader(Patched(PngBuilder::Header(2, 2, 8, 2), 11, 1)); },
     "unknown filter method 1"},
    {"DuplicateHeader", [] { return Start().Chunk("IHDR", PngBuilder::Header(2, 2, 8, 2)).Data(); },
     "duplicate IHDR chunk"},
    {"ImageDataMissing", [] { return Start().Chunk("IEND", {}).Data(); }, "IDAT chunk is missing"},
    {"NoChunkAfterHeader", [] { return Start().Data(); }, "IDAT chunk is missing"},
    {"EndMissing", [] { return Start().Chunk("IDAT", PngBuilder::ZlibStored(RawRows())).Data(); },
     "IEND chunk is missing"},
    {"EndWithBody",
     [] { return Start().Chunk("IDAT", PngBuilder::ZlibStored(RawRows())).Chunk("IEND", Bytes{0}).Data(); },
     "IEND chunk has length 1, expected 0"},
    {"DataAfterEnd", [] { return Concat(Valid(), Bytes{0}); }, "extra data after IEND (1 bytes)"},
    {"ChunkAfterEnd",
     [] {
         return PngBuilder().Append(Valid()).Chunk("tEXt", Bytes{'a', 0}).Data();
     },
     "extra data after IEND"},
    {"ChunkCutShort", [] { return Prefix(Valid(), kIdatBody + 5); }, "file is truncated inside chunk IDAT"},
    {"ChunkHeaderCutShort", [] { return Prefix(Valid(), 36); }, "file is truncated inside a chunk header"},
    {"ChunkLengthAboveLimit", [] { return Patched(Valid(), 33, 0x80); }, "chunk IDAT has invalid length 2147483"},
    {"ChunkTypeNotLetters", [] { return Start().Chunk("ID@T", Bytes{}).Data(); },
     "invalid chunk type bytes 73 68 64 84"},
    {"UnknownCriticalChunk",
     [] {
         // The upper-case first letter marks the chunk as critical, so a decoder that does not
         // know it may not skip it.
         return Start()
             .Chunk("VTXX", Bytes{1})
             .Chunk("IDAT", PngBuilder::ZlibStored(RawRows()))
             .Chunk("IEND", {})
             .Data();
     },
     "unknown critical chunk VTXX"},
    {"ImageDataNotConsecutive",
     [] {
         // The two pieces add up to the full stream, cut inside the block header, so the tEXt
         // chunk between them is the only fault.
         const Bytes stream = PngBuilder::ZlibStored(RawRows());
         return Start()
             .Chunk("IDAT", Bytes(stream.begin(), stream.begin() + 4))
             .Chunk("tEXt", Bytes{'a', 0})
             .Chunk("IDAT", Bytes(stream.begin() + 4, stream.end()))
             .Chunk("IEND", {})
             .Data();
     },
     "IDAT chunks are not consecutive"},
    {"TooLittleData", [] { return WithStream(PngBuilder::ZlibStored(Prefix(RawRows(), 13))); },
     "image data is truncated (13 of 14 bytes)"},
    {"TooMuchData", [] { return WithStream(PngBuilder::ZlibStored(Concat(RawRows(), Bytes{0}))); },
     "too much image data (more than 14 bytes)"},
    {"StreamNotFinished",
     [] {
         const Bytes stream = PngBuilder::ZlibStored(RawRows());
         // Removes just the Adler-32. All 14 image bytes are present, but the zlib stream never
         // reaches its end.
         return WithStream(Prefix(stream, stream.size() - 4));
     },
     "compressed image stream is not terminated"},
    {"StreamCutMidway",
     [] {
         const Bytes stream = PngBuilder::ZlibStored(RawRows());
         // Ten bytes are 2 of zlib header, 5 of block header and 3 of data, hence the 3 in the
         // message.
         return WithStream(Prefix(stream, 10));
     },
     "image data is truncated (3 of 14 bytes)"},
    {"BytesAfterStreamEnd", [] { return WithStream(Concat(PngBuilder::ZlibStored(RawRows()), Bytes{0})); },
     "extra compressed data after the end of the image stream"},
    {"ImageDataChunkAfterStreamEnd",
     [] {
         return Start()
             .Chunk("IDAT", PngBuilder::ZlibStored(RawRows()))
             .Chunk("IDAT", Bytes{3, 0})
             .Chunk("IEND", {})
             .Data();
     },
     "extra compressed data after the end of the image stream"},
    {"ZlibBadHeader", [] { return WithStream(Patched(PngBuilder::ZlibStored(RawRows()), 1, 0x02)); },
     "corrupt compressed image data: incorrect header check"},
    {"ZlibBadStoredLength", [] { return WithStream(Patched(PngBuilder::ZlibStored(RawRows()), 5, 0)); },
     "corrupt compressed image data: invalid stored block lengths"},
    {"ZlibBadChecksum",
     [] {
         Bytes stream = PngBuilder::ZlibStored(RawRows());
         // This is the last byte of the Adler-32. The chunk is built afterwards, so its CRC fits
         // and only the zlib check can notice.
         stream.back() ^= 1;
         return WithStream(stream);
     },
     "corrupt compressed image data: incorrect data check"},
    {"ZlibBadChecksumSplitOverChunks",
     [] {
         // Each byte in a chunk of its own: the check value is read across four chunks.
         Bytes stream = PngBuilder::ZlibStored(RawRows());
         stream[stream.size() - 3] ^= 0x40;
         PngBuilder png = Start();
         for (std::uint8_t byte : stream)
             png.Chunk("IDAT", Bytes{byte});
         return png.Chunk("IEND", {}).Data();
     },
     "corrupt compressed image data: incorrect data check"},
    {"ZlibBadChecksumOverManyBands",
     [] {
         // Nine rows of 9001 bytes, filter byte included, make 81009 bytes, more than one stored
         // block of 65535 can hold. The check value is therefore reached long after the first
         // rows.
         const Bytes rows = PngBuilder::Filter(Bytes(3 * 3000 * 9, 0x5A), 3 * 3000, 3, Bytes{0, 1, 2});
         Bytes stream = PngBuilder::ZlibStored(rows);
         stream[stream.size() - 4] ^= 0x01;
         return Start(PngBuilder::Header(3000, 9, 8, 2)).Chunk("IDAT", stream).Chunk("IEND", {}).Data();
     },
     "corrupt compressed image data: incorrect data check"},
    {"ZlibPresetDictionary",
     [] {
         // 0x78BB is a multiple of 31, so the header check passes, and bit 5 of 0xBB announces a
         // preset dictionary. Four bytes of dictionary checksum follow, then an empty final block.
         return WithStream(Bytes{0x78, 0xBB, 0, 0, 0, 1, 3, 0});
     },
     "corrupt compressed image data"},
    {"BadFilterType", [] { return WithStream(PngBuilder::ZlibStored(Patched(RawRows(), 7, 5))); },
     "bad filter type 5 in row 1"},
    {"PaletteMissing",
     [] {
         return PaletteImage({0, 1}, [](PngBuilder&) {});
     },
     "PLTE chunk is missing before IDAT"},
    {"PaletteAfterImageData",
     [] {
         // An RGB image needs no palette, so a missing PLTE cannot be reported first. The 7 zero
         // bytes are one row: a filter byte and two pixels.
         return Start(PngBuilder::Header(2, 1, 8, 2))
             .Chunk("IDAT", PngBuilder::ZlibStored(Bytes(7, 0)))
             .Chunk("PLTE", kPalette)
             .Chunk("IEND", {})
             .Data();
     },
     "PLTE chunk after IDAT"},
    {"PaletteTwice",
     [] {
         return PaletteImage({0, 1}, [](PngBuilder& p) { p.Chunk("PLTE", kPalette).Chunk("PLTE", kPalette); });
     },
     "duplicate PLTE chunk"},
    {"PaletteBadLength",
     [] {
         return PaletteImage({0, 1}, [](PngBuilder& p) { p.Chunk("PLTE", Bytes(4, 0)); });
     },
     "PLTE chunk has invalid length 4"},
    {"PaletteTooLong",
     [] {
         // 771 is 257 * 3: whole entries, but one more than an 8-bit index can address.
         return PaletteImage({0, 1}, [](PngBuilder& p) { p.Chunk("PLTE", Bytes(771, 0)); });
     },
     "PLTE chunk has invalid length 771"},
    {"PaletteInGreyImage", [] { return Start(PngBuilder::Header(2, 2, 8, 0)).Chunk("PLTE", kPalette).Data(); },
     "PLTE chunk in a greyscale image"},
    {"PaletteIndexOutOfRange",
     [] {
         return PaletteImage({1, 2}, [](PngBuilder& p) { p.Chunk("PLTE", kPalette); });
     },
     "palette index 2 out of range (PLTE has 2 entries)"},
    {"TransparencyBeforePalette",
     [] {
         return PaletteImage({0, 1}, [](PngBuilder& p) { p.Chunk("tRNS", Bytes{0}).Chunk("PLTE", kPalette); });
     },
     "tRNS chunk before PLTE"},
    {"TransparencyLongerThanPalette",
     [] {
         return PaletteImage({0, 1}, [](PngBuilder& p) { p.Chunk("PLTE", kPalette).Chunk("tRNS", Bytes{0, 0, 0}); });
     },
     "tRNS chunk has 3 entries for a palette of 2"},
    {"TransparencyTwice",
     [] {
         return PaletteImage(
             {0, 1}, [](PngBuilder& p) { p.Chunk("PLTE", kPalette).Chunk("tRNS", Bytes{0}).Chunk("tRNS", Bytes{0}); });
     },
     "duplicate tRNS chunk"},
    {"TransparencyWrongLengthForRgb",
     [] {
         // An RGB key is three 16-bit samples, 6 bytes; 2 bytes would suit a greyscale image.
         return Start().Chunk("tRNS", Bytes{0, 1}).Data();
     },
     "tRNS chunk has length 2, expected 6"},
    {"TransparencyWithAlphaChannel",
     [] {
         return Start(PngBuilder::Header(2, 2, 8, 6)).Chunk("tRNS", Bytes{0, 1}).Data();
     },
     "tRNS chunk in an image with an alpha channel"},
    {"TransparencyAfterImageData",
     [] {
         return Start()
             .Chunk("IDAT", PngBuilder::ZlibStored(RawRows()))
             .Chunk("tRNS", Bytes{0, 1, 0, 2, 0, 3})
             .Chunk("IEND", {})
             .Data();
     },
     "tRNS chunk after IDAT"},
};

// GoogleTest finds this function by argument-dependent lookup and prints the name instead of the
// raw bytes of the struct.
void PrintTo(const Fault& fault, std::ostream* os)
{
    *os << fault.name;
}

class PngFault : public testing::TestWithParam<Fault> { };

TEST_P(PngFault, IsRejectedWithSpecificMessage)
{
    // Built outside the try block, so an exception from a helper is not taken for the decoder's
    // answer.
    const Bytes png = GetParam().make();
    try {
        PngDecoder::Decode(png);
        FAIL() << "decoded without error";
    } catch (const EInvalidGraphic& e) {
        const std::string message = e.Message().ToUtf8();
        // With a start position of 0, rfind can match only at the very beginning, which makes this
        // a prefix test.
        EXPECT_EQ(message.rfind("PNG: ", 0), 0u) << message;
        EXPECT_NE(message.find(GetParam().message), std::string::npos) << message;
    }
}

INSTANTIATE_TEST_SUITE_P(HandMadeFaults, PngFault, testing::ValuesIn(kFaults),
                         [](const testing::TestParamInfo<Fault>& info) { return std::string(info.param.name); });

// The expected value is the last pixel, 100, 110, 120 or 0x64, 0x6E, 0x78, with alpha 255.
TEST(PngFault, ValidBaseImageDecodes)
{
    // Guards the table above: each fault must be the only thing wrong with its file.
    EXPECT_EQ(PngDecoder::Decode(Valid()).Pixel(1, 1), 0xFF646E78u);
}

} // namespace
