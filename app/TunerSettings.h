#pragma once

#include "Tuning.h"

#include "core/SettingsFile.h"

#include <string>

// The tuning remembered for the user between runs, in the platform's settings file.
class TunerSettings {
public:
    // The user's own file: settings.ini in the folder the platform keeps the tuner's settings in.
    TunerSettings();
    explicit TunerSettings(String fileName);

    // The remembered tuning. Each value that is missing takes its default; so does each that
    // cannot be read or is out of range, and then `note` says so in one line. The file itself
    // is left as it is.
    Tuning Load(std::string& note);
    // Writes the tuning, keeping anything else the file holds. Throws EInOutError.
    void Save(const Tuning& tuning);

    const String& FileName() const { return file_.FileName(); }

private:
    SettingsFile file_;
};
