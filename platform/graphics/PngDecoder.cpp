/*
 * Decodes a PNG held in memory into 32-bit pixels, and throws EInvalidGraphic with the reason when
 * the data is malformed or unsupported. Decode runs one PngReader, whose Read checks the signature
 * and IHDR and then passes chunks to handlers by tag. Palette and transparency must precede the
 * image data, because the first IDAT builds the row converter from them. IDAT bodies go through
 * zlib into a band buffer, full bands are unfiltered and converted into the bitmap, and IEND
 * returns it. The reader's fields carry this state between chunks, so one reader serves one file.
 */
#include "graphics/PngDecoder.h"

#include "core/Exception.h"
#include "graphics/PngRowConverter.h"
#include "graphics/PngRowFilter.h"
#include "graphics/ZStream.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>

namespace {

constexpr std::uint8_t kSignature[8] = {137, 'P', 'N', 'G', '\r', '\n', 26, '\n'};
constexpr std::uint32_t kMaxChunkLength = 0x7FFFFFFF;
// Large enough for zlib to stay in its fast loop, small enough to stay in the first-level cache.
constexpr std::size_t kBandBytes = 32 * 1024;

using enum PngRowConverter::ColourType;

// Does not return, so code after a check may rely on it having passed, and a switch case that ends
// here does not run into the next.
[[noreturn]] void Fail(const std::string& what)
{
    throw EInvalidGraphic(String(std::string_view("PNG: " + what)));
}

std::string Num(std::uint64_t v)
{
    return std::to_string(v);
}

std::uint32_t ReadU32(const std::uint8_t* p)
{
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

// Gives the same number as ReadU32 on the four letters, so "IHDR" is 0x49484452, and being
// constexpr it can label a case. The casts through uint8_t keep a negative char from spreading its
// sign bits.
constexpr std::uint32_t Tag(const char (&name)[5])
{
    return (std::uint32_t(std::uint8_t(name[0])) << 24) | (std::uint32_t(std::uint8_t(name[1])) << 16)
        | (std::uint32_t(std::uint8_t(name[2])) << 8) | std::uint32_t(std::uint8_t(name[3]));
}

bool IsLetter(std::uint8_t c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// One chunk after its checks. The body is a view into the file's bytes, not a copy, so those bytes
// must outlive it.
struct Chunk {
    std::uint32_t tag;
    std::string name;
    std::span<const std::uint8_t> body;
    bool critical;
};

// What later steps need from IHDR. Since ParseHeader accepts a depth of 8 alone, channels is also
// the number of bytes per pixel. rowBytes leaves out the filter byte that precedes each row in the
// stream.
struct Header {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint8_t colourType = 0;
    std::size_t channels = 0;
    std::size_t rowBytes = 0;
};

Header ParseHeader(std::span<const std::uint8_t> body)
{
    // This comes first because the fixed offsets below reach up to body[12].
    if (body.size() != 13)
        Fail("IHDR chunk has length " + Num(body.size()) + ", expected 13");
    Header h;
    h.width = ReadU32(&body[0]);
    h.height = ReadU32(&body[4]);
    const unsigned depth = body[8], colourType = body[9];
    const std::string size = Num(h.width) + " x " + Num(h.height);
    if (h.width == 0 || h.height == 0 || h.width > kMaxChunkLength || h.height > kMaxChunkLength)
        Fail("invalid image size " + size);
    // The product is taken in 64 bits, so two large sides cannot wrap round to a small pixel
    // count.
    if (h.width > PngDecoder::kMaxDimension || h.height > PngDecoder::kMaxDimension
        || std::uint64_t{h.width} * h.height > PngDecoder::kMaxPixels)
        Fail("image size " + size + " is larger than supported");

    // A depth the format allows is told apart from one it does not: grey at 16 bits is reported as
    // unsupported, grey at 3 bits as invalid.
    bool depthValid = false;
    switch (colourType) {
    case Grey:
        h.channels = 1;
        depthValid = depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
        break;
    case Palette:
        h.channels = 1;
        depthValid = depth == 1 || depth == 2 || depth == 4 || depth == 8;
        break;
    case Rgb:
    case GreyAlpha:
    case Rgba:
        h.channels = colourType == Rgb ? 3 : colourType == GreyAlpha ? 2 : 4;
        depthValid = depth == 8 || depth == 16;
        break;
    default:
        Fail("invalid colour type " + Num(colourType));
    }
    const std::string combination = "bit depth " + Num(depth) + " for colour type " + Num(colourType);
    if (!depthValid)
        Fail("invalid " + combination);
    if (depth != 8)
        Fail("unsupported " + combination);
    if (body[10] != 0)
        Fail("unknown compression method " + Num(body[10]));
    if (body[11] != 0)
        Fail("unknown filter method " + Num(body[11]));
    if (body[12] == 1)
        Fail("unsupported interlaced image (Adam7)");
    if (body[12] != 0)
        Fail("unknown interlace method " + Num(body[12]));
    h.colourType = static_cast<std::uint8_t>(colourType);
    // Cannot overflow: both factors are bounded by the checks above.
    h.rowBytes = std::size_t{h.width} * h.channels;
    return h;
}

// Walks the chunks of one PNG file, feeds IDAT to zlib and builds the bitmap at IEND.
class PngReader {
public:
    explicit PngReader(std::span<const std::uint8_t> data)
        : data_(data)
    {
    }

    Bitmap Read();

private:
    Chunk NextChunk();
    void OnPalette(const Chunk& chunk);
    void OnTransparency(const Chunk& chunk);
    void OnImageData(const Chunk& chunk);
    void StartImageData();
    void NextBand();
    void FinishBand(std::size_t rows);
    std::size_t InflatedBytes() const;
    Bitmap BuildBitmap();

    std::span<const std::uint8_t> data_;
    // Starts past the signature, so Read has to check the file's size before NextChunk subtracts
    // this from it; otherwise the unsigned difference would wrap.
    std::size_t pos_ = sizeof(kSignature);
    Header header_;

    // Colours as 0xAARRGGBB, opaque from PLTE until tRNS replaces the alpha. Entries from
    // paletteSize_ on stay zero.
    std::uint32_t palette_[256] = {};
    std::size_t paletteSize_ = 0;
    bool seenTransparency_ = false;
    // Colour key from tRNS for grey and RGB images; kNoKey when there is none.
    std::uint32_t colourKey_ = PngRowConverter::kNoKey;

    // Moves forward only: Reading at the first IDAT, Done at the next chunk of another type.
    enum class ImageData { NotYet, Reading, Done } imageData_ = ImageData::NotYet;
    std::unique_ptr<ZStream> zstream_;
    std::optional<PngRowConverter> converter_;
    Bitmap bitmap_;
    // Rows are inflated a band at a time into a buffer that stays in the cache, then
    // unfiltered and converted straight into the bitmap; the whole filtered image never
    // exists at once. `previous_` keeps the last restored row of the band before.
    std::size_t rowStride_ = 0;
    std::size_t bandRows_ = 0;
    // The rows zlib was given room for in the current band; the last band may have fewer than
    // bandRows_.
    std::size_t bandFill_ = 0;
    std::unique_ptr<std::uint8_t[]> band_;
    std::unique_ptr<std::uint8_t[]> previous_;
    // Rows already converted into the bitmap. Those still in the band are not counted.
    std::uint32_t rowsDone_ = 0;
    bool streamEnded_ = false;
    // Set once the rows are all converted and zlib's output points at spill_ instead of the band.
    bool rawFull_ = false;
    std::uint8_t spill_ = 0;
};

// Checks the chunk at pos_ and steps past it. Each size is compared with the bytes left before
// anything is read from that place.
Chunk PngReader::NextChunk()
{
    const std::size_t left = data_.size() - pos_;
    if (left < 8)
        Fail("file is truncated inside a chunk header");
    const std::uint8_t* p = data_.data() + pos_;
    const std::uint32_t length = ReadU32(p);
    Chunk chunk{ReadU32(p + 4), {}, {}, (p[4] & 0x20) == 0};
    if (std::all_of(p + 4, p + 8, IsLetter))
        chunk.name.assign(reinterpret_cast<const char*>(p + 4), 4);
    else
        Fail("invalid chunk type bytes " + Num(p[4]) + " " + Num(p[5]) + " " + Num(p[6]) + " " + Num(p[7]));
    if (length > kMaxChunkLength)
        Fail("chunk " + chunk.name + " has invalid length " + Num(length));
    // The chunk is the length, type, body and CRC fields; `left` already covers eight bytes.
    if (left - 8 < std::size_t{length} + 4)
        Fail("file is truncated inside chunk " + chunk.name);
    chunk.body = data_.subspan(pos_ + 8, length);
#ifndef VT_FUZZING
    // The CRC covers the type and the body but not the length, so the sum starts at p + 4 and is
    // continued over the body.
    const uLong crc = crc32(crc32(0, p + 4, 4), chunk.body.data(), length);
    if (crc != ReadU32(p + 8 + length))
        Fail("bad CRC in chunk " + chunk.name);
#endif
    // The 12 is the length, type and CRC fields, four bytes each.
    pos_ += std::size_t{length} + 12;
    return chunk;
}

Bitmap PngReader::Read()
{
    if (data_.size() < sizeof(kSignature) || std::memcmp(data_.data(), kSignature, sizeof(kSignature)) != 0)
        Fail("not a PNG file (bad signature)");
    if (pos_ == data_.size())
        Fail("IHDR chunk is missing (no chunks)");
    const Chunk first = NextChunk();
    if (first.tag != Tag("IHDR"))
        Fail("IHDR chunk is missing (first chunk is " + first.name + ")");
    header_ = ParseHeader(first.body);

    for (;;) {
        // The file ends exactly between two chunks here. A remainder of one to seven bytes is left
        // for NextChunk to report as a truncated header.
        if (pos_ == data_.size())
            Fail(imageData_ == ImageData::NotYet ? "IDAT chunk is missing" : "IEND chunk is missing");
        const Chunk chunk = NextChunk();
        // This has to happen before the switch: with IDAT, tEXt, IDAT, the middle chunk sets Done
        // and OnImageData then refuses the third.
        if (chunk.tag != Tag("IDAT") && imageData_ == ImageData::Reading)
            imageData_ = ImageData::Done;
        switch (chunk.tag) {
        case Tag("IHDR"):
            Fail("duplicate IHDR chunk");
        case Tag("PLTE"):
            OnPalette(chunk);
            break;
        case Tag("tRNS"):
            OnTransparency(chunk);
            break;
        case Tag("IDAT"):
            OnImageData(chunk);
            break;
        case Tag("IEND"):
            if (!chunk.body.empty())
                Fail("IEND chunk has length " + Num(chunk.body.size()) + ", expected 0");
            if (imageData_ == ImageData::NotYet)
                Fail("IDAT chunk is missing");
            if (pos_ != data_.size())
                Fail("extra data after IEND (" + Num(data_.size() - pos_) + " bytes)");
            return BuildBitmap();
        default:
            // A chunk that is not critical is passed over, as the picture can be decoded without
            // it.
            if (chunk.critical)
                Fail("unknown critical chunk " + chunk.name);
            break;
        }
    }
}

void PngReader::OnPalette(const Chunk& chunk)
{
    if (imageData_ != ImageData::NotYet)
        Fail("PLTE chunk after IDAT");
    if (paletteSize_ != 0)
        Fail("duplicate PLTE chunk");
    if (header_.colourType == Grey || header_.colourType == GreyAlpha)
        Fail("PLTE chunk in a greyscale image");
    const std::size_t length = chunk.body.size();
    if (length == 0 || length % 3 != 0 || length > 3 * 256)
        Fail("PLTE chunk has invalid length " + Num(length));
    // Nonzero from here on, since an empty chunk was refused above, so it also serves as the mark
    // that a palette was seen.
    paletteSize_ = length / 3;
    for (std::size_t i = 0; i < paletteSize_; ++i) {
        const std::uint8_t* rgb = &chunk.body[3 * i];
        palette_[i] = 0xFF000000u | (std::uint32_t{rgb[0]} << 16) | (std::uint32_t{rgb[1]} << 8) | rgb[2];
    }
}

void PngReader::OnTransparency(const Chunk& chunk)
{
    if (imageData_ != ImageData::NotYet)
        Fail("tRNS chunk after IDAT");
    if (seenTransparency_)
        Fail("duplicate tRNS chunk");
    seenTransparency_ = true;
    const std::span<const std::uint8_t> body = chunk.body;
    // A key sample above 255 can never match an 8-bit image, so it leaves no key.
    auto sample = [&](std::size_t i) -> int { return body[i] == 0 ? body[i + 1] : -1; };
    switch (header_.colourType) {
    case Palette:
        if (paletteSize_ == 0)
            Fail("tRNS chunk before PLTE");
        // Fewer entries than colours is fine: the remaining colours keep the alpha 0xFF that
        // OnPalette gave them.
        if (body.size() > paletteSize_)
            Fail("tRNS chunk has " + Num(body.size()) + " entries for a palette of " + Num(paletteSize_));
        for (std::size_t i = 0; i < body.size(); ++i)
            palette_[i] = (palette_[i] & 0x00FFFFFFu) | (std::uint32_t{body[i]} << 24);
        break;
    case Grey:
        if (body.size() != 2)
            Fail("tRNS chunk has length " + Num(body.size()) + ", expected 2");
        // The multiplication copies the grey level into red, green and blue: 0x40 becomes
        // 0xFF404040.
        if (sample(0) >= 0)
            colourKey_ = 0xFF000000u | std::uint32_t(sample(0)) * 0x010101u;
        break;
    case Rgb:
        if (body.size() != 6)
            Fail("tRNS chunk has length " + Num(body.size()) + ", expected 6");
        // Samples are two bytes each, so the three colours start at offsets 0, 2 and 4. One that
        // cannot match rules out the whole key.
        if (sample(0) >= 0 && sample(2) >= 0 && sample(4) >= 0)
            colourKey_ = 0xFF000000u | (std::uint32_t(sample(0)) << 16) | (std::uint32_t(sample(2)) << 8)
                | std::uint32_t(sample(4));
        break;
    default:
        Fail("tRNS chunk in an image with an alpha channel");
    }
}

// Runs once, at the first IDAT, when the size, palette and colour key are final. This is why PLTE
// and tRNS are refused afterwards.
void PngReader::StartImageData()
{
    if (header_.colourType == Palette && paletteSize_ == 0)
        Fail("PLTE chunk is missing before IDAT");
    imageData_ = ImageData::Reading;
    bitmap_.width = static_cast<int>(header_.width);
    bitmap_.height = static_cast<int>(header_.height);
    bitmap_.pixels.resize(std::size_t{header_.width} * header_.height);
    // A tRNS chunk clears this even if its key can match no pixel, which is allowed because false
    // makes no claim about transparency.
    bitmap_.opaque = (header_.colourType == Grey || header_.colourType == Rgb || header_.colourType == Palette)
        && !seenTransparency_;

    rowStride_ = header_.rowBytes + 1;
    // An RGBA row of 1000 pixels takes 4001 bytes with its filter byte, so 32768 / 4001 gives 8
    // rows. A row longer than the band gives 0, which is raised to 1.
    bandRows_ = std::clamp<std::size_t>(kBandBytes / rowStride_, 1, header_.height);
    band_.reset(new std::uint8_t[bandRows_ * rowStride_]);
    // Zeroed, unlike the band, because PNG filters treat the row above the first one as zeros.
    previous_.reset(new std::uint8_t[header_.rowBytes]());
    converter_.emplace(header_.colourType, header_.width, palette_, paletteSize_, colourKey_);
    zstream_ = std::make_unique<ZStream>();
#ifdef VT_FUZZING
    zstream_->SkipCheckValue();
#endif
    NextBand();
}

// Points zlib at room for the next band, or at the one-byte spill area once every row has
// been produced, so that surplus data is noticed.
void PngReader::NextBand()
{
    if (rowsDone_ == header_.height) {
        if (rawFull_)
            Fail("too much image data (more than " + Num(header_.height * rowStride_) + " bytes)");
        rawFull_ = true;
        zstream_->SetOutput({&spill_, 1});
        return;
    }
    // With 20 rows and 8 to a band, the bands hold 8, 8 and 4.
    bandFill_ = std::min<std::size_t>(bandRows_, header_.height - rowsDone_);
    zstream_->SetOutput({band_.get(), bandFill_ * rowStride_});
}

// Restores the rows in place, from the top down, since each restored row is the reference for the
// one below it. The band must be completely inflated by then.
void PngReader::FinishBand(std::size_t rows)
{
    const std::size_t rowBytes = header_.rowBytes;
    const std::uint8_t* previous = previous_.get();
    for (std::size_t i = 0; i < rows; ++i, ++rowsDone_) {
        std::uint8_t* line = band_.get() + i * rowStride_;
        const std::uint8_t filter = line[0];
        if (filter >= PngRowFilter::kFilterCount)
            Fail("bad filter type " + Num(filter) + " in row " + Num(rowsDone_));
        PngRowFilter::Unfilter(filter, line + 1, previous, rowBytes, header_.channels);
        converter_->Convert(line + 1, bitmap_.pixels.data() + std::size_t{rowsDone_} * header_.width);
        previous = line + 1;
    }
    // The next band overwrites this buffer, so its last row is copied out first. With no rows,
    // previous would still point at the destination itself.
    if (rows > 0)
        std::memcpy(previous_.get(), previous, rowBytes);
}

// Used in the truncation messages and counts filter bytes, to compare with height * rowStride_.
// With 8 rows of 4001 bytes done and 12003 bytes free in a band of 8, it gives 32008 + 20005 =
// 52013. Once rawFull_ is set, the last band is already in rowsDone_.
std::size_t PngReader::InflatedBytes() const
{
    const std::size_t inBand = rawFull_ ? 0 : bandFill_ * rowStride_ - zstream_->AvailableOut();
    return std::size_t{rowsDone_} * rowStride_ + inBand;
}

// Feeds one chunk's body to zlib. The compressed stream may be split between chunks at any byte,
// so the stream and the partly filled band carry over to the next call.
void PngReader::OnImageData(const Chunk& chunk)
{
    if (imageData_ == ImageData::Done)
        Fail("IDAT chunks are not consecutive");
    if (imageData_ == ImageData::NotYet)
        StartImageData();
    // Comes after StartImageData, so even an empty IDAT counts as the start of the image data.
    if (chunk.body.empty())
        return;
    if (streamEnded_)
        Fail("extra compressed data after the end of the image stream");
    ZStream& z = *zstream_;
    z.SetInput(chunk.body);
    while (z.AvailableIn() > 0) {
        // A full band waits here until more input comes. After the last one, zlib still has to
        // read the end of its stream, so NextBand gives it the spill byte as room.
        if (z.AvailableOut() == 0) {
            if (!rawFull_)
                FinishBand(bandFill_);
            NextBand();
        }
        const std::size_t inBefore = z.AvailableIn();
        const std::size_t outBefore = z.AvailableOut();
        const int rc = z.Inflate();
        // A byte in the spill area means the stream holds more than the picture's rows.
        if (rawFull_ && z.AvailableOut() == 0)
            Fail("too much image data (more than " + Num(header_.height * rowStride_) + " bytes)");
        if (rc == Z_STREAM_END) {
            streamEnded_ = true;
            if (!rawFull_) {
                // The end may come while the last band is still waiting. It must then be full and
                // reach the bottom row, or rows are missing.
                if (z.AvailableOut() != 0 || rowsDone_ + bandFill_ != header_.height)
                    Fail("image data is truncated (" + Num(InflatedBytes()) + " of " + Num(header_.height * rowStride_)
                         + " bytes)");
                FinishBand(bandFill_);
            }
            if (z.AvailableIn() != 0)
                Fail("extra compressed data after the end of the image stream");
            return;
        }
        if (rc == Z_MEM_ERROR)
            throw std::bad_alloc();
        if (rc != Z_OK)
            Fail(std::string("corrupt compressed image data: ") + z.ErrorText(rc));
        // With input and output space available zlib always advances; guard against a stall anyway.
        if (z.AvailableIn() == inBefore && z.AvailableOut() == outBefore)
            Fail("compressed image data does not advance");
    }
}

Bitmap PngReader::BuildBitmap()
{
    // Read has made sure that an IDAT came, so zstream_ exists here. If the rows are complete,
    // just the end of the stream is lacking, which gets a message of its own.
    if (!streamEnded_) {
        const bool allRows = rawFull_ || (zstream_->AvailableOut() == 0 && rowsDone_ + bandFill_ == header_.height);
        if (allRows)
            Fail("compressed image stream is not terminated");
        Fail("image data is truncated (" + Num(InflatedBytes()) + " of " + Num(header_.height * rowStride_)
             + " bytes)");
    }
    // Returning a member would copy the pixels without the move. The reader is left without its
    // picture and is not used again.
    return std::move(bitmap_);
}

} // namespace

Bitmap PngDecoder::Decode(std::span<const std::uint8_t> data)
{
    return PngReader(data).Read();
}
