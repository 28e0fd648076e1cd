// Writes the four reference tones that the tuner plays. Run by the build; see --help.

#include "StringTuning.h"
#include "ToneGenOptions.h"
#include "ToneSynth.h"

#include <cstdio>
#include <exception>
#include <fstream>
#include <iostream>
#include <string_view>
#include <vector>

namespace {

// Writes next to the target and renames, so an interrupted build never leaves a
// truncated tone that a later build would take as up to date.
void WriteFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes)
{
    std::filesystem::path temporary = path;
    temporary += ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        out.close();
        if (!out)
            throw std::runtime_error("cannot write " + temporary.string());
    }
    std::filesystem::rename(temporary, path);
}

} // namespace

int main(int argc, char** argv)
{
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
        for (const OpenString& string : tuning.Strings()) {
            std::vector<std::int16_t> samples = synth.Render(string.frequency);
            WriteFile(options.outDir / string.fileName, ToneSynth::EncodeWav(samples, options.tone.sampleRate));
        }
    } catch (const std::exception& error) {
        std::cerr << "tonegen: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
