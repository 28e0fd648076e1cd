// libFuzzer entry point for PngDecoder. Build with VT_FUZZING defined so that chunk CRCs
// and the zlib check value are not verified and mutated inputs reach the deeper code:
//   clang++ -std=c++20 -O1 -g -DVT_FUZZING -fsanitize=fuzzer,address,undefined
//     -Iplatform/core -Iplatform/graphics tests/fuzz/png_fuzz.cpp
//     platform/graphics/PngDecoder.cpp platform/graphics/PngRowFilter.cpp platform/graphics/ZStream.cpp
//     platform/core/String.cpp platform/core/Exception.cpp -lz -o png_fuzz
//   ./png_fuzz -max_len=4096 -timeout=5 tests/fuzz/corpus/png

#include "Exception.h"
#include "PngDecoder.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    try {
        const Bitmap bitmap = PngDecoder::Decode(std::span<const std::uint8_t>(data, size));
        // A decoded image must be exactly as large as it claims.
        if (bitmap.width <= 0 || bitmap.height <= 0
            || bitmap.pixels.size() != static_cast<std::size_t>(bitmap.width) * static_cast<std::size_t>(bitmap.height))
            std::abort();
    } catch (const Exception&) {
    }
    return 0;
}
