// Writes the four reference tones that the tuner plays. Run by the build; see --help.

#include "StringTuning.h"
#include "ToneGenOptions.h"
#include "ToneSynth.h"
#include "WavWriter.h"

#include <cstdio>
#include <exception>
#include <iostream>
#include <string_view>
#include <vector>

// Returns 2 for bad options, 1 when making or writing a tone fails, and 0 on success or after
// printing the help.
int main(int argc, char** argv)
{
    // Skips the program name; the views point into argv, which outlives them.
    std::vector<std::string_view> args(argv + 1, argv + argc);
    ToneGenOptions options;
    try {
        options = ToneGenOptions::Parse(args);
    } catch (const std::exception& error) {
        std::cerr << "tonegen: " << error.what() << "\n";
        return 2;
    }
    if (options.help) {
        std::cout << ToneGenOptions::Usage();
        return 0;
    }
    try {
        std::filesystem::create_directories(options.outDir);
        const StringTuning tuning(options.a4, options.temperament);
        const ToneSynth synth(options.tone);
        // Each file is finished before the next begins, so a failure leaves the earlier tones in
        // place.
        for (const OpenString& string : tuning.Strings()) {
            std::vector<std::int16_t> samples = synth.Render(string.frequency);
            std::vector<std::uint8_t> wav = WavWriter::Encode(samples, 1, options.tone.sampleRate);
            // The same frequency goes to Render, SteadyLoop and the sampler chunk, so loop and
            // pitch describe the samples just encoded. With one channel, a frame index is also a
            // sample index.
            const auto [loopStart, loopEnd] = synth.SteadyLoop(string.frequency);
            WavWriter::AppendSampler(wav, {string.frequency, loopStart, loopEnd});
            WavWriter::Write(options.outDir / string.fileName, wav);
        }
    } catch (const std::exception& error) {
        std::cerr << "tonegen: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
