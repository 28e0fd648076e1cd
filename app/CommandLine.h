#pragma once

#include "Tuning.h"

#include "core/String.h"

#include <optional>
#include <vector>

// The options the tuner is started with. They hold for one run and are written nowhere.
struct CommandLine {
    enum TAction { Run, Help, Version, Error };

    TAction Action = Run;
    std::optional<double> A4;
    std::optional<TTemperament> Temperament;
    bool Hold = false;
    // For Help and Version the text to show; for Error what is wrong.
    String Message;

    // The options the program was started with (ParamStr).
    static CommandLine Read();
    static CommandLine Parse(const std::vector<String>& arguments);

    // The tuning for this run: the remembered one with the options put over it.
    Tuning Apply(Tuning remembered) const;
    // Shows the help, the version or the error before any window opens, and returns the exit
    // code: 0, or 2 for an error.
    int Report() const;
};
