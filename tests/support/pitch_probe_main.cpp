// pitch-probe: lists the tones in a WAV file or a raw capture, one line per tone:
//   start_s end_s freq_hz peak_dbfs
// freq_hz is "nan" for a stretch of sound without a pitch. Used by the end-to-end tests.

#include "ToneSegments.h"
#include "WavFile.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <exception>
#include <iostream>
#include <stdexcept>
#include <string>
#include <string_view>

namespace {

// The defaults quoted here are plain text, not taken from SegmentOptions, so a changed default
// there has to be copied here by hand.
constexpr const char* kUsage
    = "Usage: pitch-probe FILE [--raw-s16 --rate R --channels C] [--threshold-db DB] [--floor-dbfs DB]\n"
      "                        [--no-pitch-split]\n"
      "\n"
      "Prints one line per tone found in FILE (a WAV file, or headerless signed 16-bit\n"
      "little-endian samples with --raw-s16): start_s end_s freq_hz peak_dbfs.\n"
      "  --threshold-db DB  sound is louder than the loudest 5 ms by DB (default -30)\n"
      "  --floor-dbfs DB    ... and louder than DB (default -60)\n"
      "  --no-pitch-split   do not split a stretch of sound where the note changes\n";

// The parse must use up the whole text: "48k" stops at the k and is refused, as are an empty text
// and a leading plus. from_chars also reads "inf" and "nan", which the isfinite test turns away.
double Number(std::string_view option, std::string_view text)
{
    double value = 0;
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || ptr != text.data() + text.size() || !std::isfinite(value))
        throw std::invalid_argument(std::string(option) + " expects a number, got '" + std::string(text) + "'");
    return value;
}

} // namespace

int main(int argc, char** argv)
{
    std::string file;
    bool raw = false;
    int rate = 0;
    int channels = 0;
    vtest::SegmentOptions options;
    try {
        for (int i = 1; i < argc; ++i) {
            std::string_view arg = argv[i];
            // Moves i on to the value, so the loop does not see it again as an argument. This is
            // how "--threshold-db -30" works: the "-30" is taken here and never reaches the
            // unknown-option branch.
            auto value = [&]() -> std::string_view {
                if (i + 1 >= argc)
                    throw std::invalid_argument(std::string(arg) + " needs a value");
                return argv[++i];
            };
            if (arg == "--help" || arg == "-h") {
                // Help ends the program at once, so nothing after it on the command line is
                // checked and no FILE is needed.
                std::cout << kUsage;
                return 0;
            } else if (arg == "--raw-s16") {
                raw = true;
            } else if (arg == "--rate") {
                // The cast drops a fraction: 44100.7 becomes 44100, and 0.5 becomes 0, which the
                // check after the loop refuses for raw input.
                rate = static_cast<int>(Number(arg, value()));
            } else if (arg == "--channels") {
                channels = static_cast<int>(Number(arg, value()));
            } else if (arg == "--threshold-db") {
                options.relativeDb = Number(arg, value());
            } else if (arg == "--floor-dbfs") {
                options.floorDbfs = Number(arg, value());
            } else if (arg == "--no-pitch-split") {
                options.splitOnPitchChange = false;
            } else if (arg.starts_with("-") && arg.size() > 1) {
                // A lone "-" is let through and taken as a file name.
                throw std::invalid_argument("unknown option '" + std::string(arg) + "'");
            } else if (file.empty()) {
                file = arg;
            } else {
                throw std::invalid_argument("only one FILE is read");
            }
        }
        if (file.empty())
            throw std::invalid_argument("no FILE given");
        // Both start at 0, so an option left out fails the same test as a value of zero or less.
        // Without --raw-s16 the two are parsed but have no effect.
        if (raw && (rate <= 0 || channels <= 0))
            throw std::invalid_argument("--raw-s16 needs --rate and --channels");
    } catch (const std::exception& error) {
        // Status 2 with the usage text means a bad command line; a file that cannot be read or
        // measured gives status 1 and the message alone.
        std::cerr << "pitch-probe: " << error.what() << "\n" << kUsage;
        return 2;
    }

    try {
        vtest::WavFile wav = raw ? vtest::WavFile::ReadRawS16(file, channels, rate) : vtest::WavFile::Read(file);
        std::vector<float> mono = wav.Mono();
        // The rate comes from wav, not from the option, so both kinds of input are measured the
        // same way.
        for (const vtest::ToneMeasurement& tone : vtest::MeasureTones(mono, wav.rate, options)) {
            std::printf("%.4f %.4f %.6f %.2f\n", tone.segment.startSeconds, tone.segment.endSeconds, tone.frequency,
                        tone.peakDbfs);
        }
    } catch (const std::exception& error) {
        std::cerr << "pitch-probe: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
