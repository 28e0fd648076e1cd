#pragma once

#include "StringTuning.h"
#include "ToneSynth.h"

#include <filesystem>
#include <span>
#include <string>
#include <string_view>

// The command line of tonegen.
struct ToneGenOptions {
    double a4 = 440.0;
    Temperament temperament = Temperament::Just;
    ToneSettings tone;
    std::filesystem::path outDir;
    bool help = false;

    // Arguments without the program name. Throws std::invalid_argument with a message
    // that names the offending option.
    static ToneGenOptions Parse(std::span<const std::string_view> args);
    static std::string Usage();
};
