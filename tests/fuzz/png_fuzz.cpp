// libFuzzer entry point for PngDecoder. The fuzz build defines VT_FUZZING, so that chunk CRCs
// and the zlib check value are not verified and mutated inputs reach the deeper code.
// Build and run with scripts/fuzz.sh.

#include "core/Exception.h"
#include "graphics/PngDecoder.h"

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
