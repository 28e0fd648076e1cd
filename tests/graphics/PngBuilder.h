#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

using Bytes = std::vector<std::uint8_t>;

// Assembles PNG files piece by piece so that tests can make valid images and precise
// faults. Its CRC-32, Adler-32 and stored-block deflate are written here from scratch, so
// the fixtures do not depend on the code under test or on zlib.
class PngBuilder {
public:
    PngBuilder& Signature();
    PngBuilder& Chunk(std::string_view type, std::span<const std::uint8_t> body);
    PngBuilder& ChunkWithCrc(std::string_view type, std::span<const std::uint8_t> body, std::uint32_t crc);
    PngBuilder& Append(std::span<const std::uint8_t> bytes);
    const Bytes& Data() const { return data_; }

    static Bytes Header(std::uint32_t width, std::uint32_t height, std::uint8_t depth, std::uint8_t colourType,
                        std::uint8_t interlace = 0);
    // A zlib stream made of stored (uncompressed) deflate blocks of at most `blockSize` bytes.
    static Bytes ZlibStored(std::span<const std::uint8_t> raw, std::size_t blockSize = 65535);
    // Filters `pixels` (rows of `rowBytes` bytes) row by row, filters[y % filters.size()] for
    // row y, and prefixes each row with its filter byte.
    static Bytes Filter(std::span<const std::uint8_t> pixels, std::size_t rowBytes, std::size_t bytesPerPixel,
                        std::span<const std::uint8_t> filters);
    // Rewrites every chunk's CRC so that damage inside chunks reaches the deeper checks.
    static void FixCrcs(Bytes& png);

    static std::uint32_t Crc32(std::span<const std::uint8_t> bytes, std::uint32_t crc = 0);
    static std::uint32_t Adler32(std::span<const std::uint8_t> bytes);

private:
    void U32(std::uint32_t v);
    Bytes data_;
};

// A complete, valid 8-bit image of `colourType` holding `pixels` (unfiltered samples),
// with an optional palette and tRNS body inserted before the single IDAT.
Bytes MakePng(std::uint32_t width, std::uint32_t height, std::uint8_t colourType, std::span<const std::uint8_t> pixels,
              std::span<const std::uint8_t> filters, std::span<const std::uint8_t> palette = {},
              std::span<const std::uint8_t> transparency = {});

// Samples per pixel of an 8-bit colour type.
std::size_t ChannelsOf(std::uint8_t colourType);
