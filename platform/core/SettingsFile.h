#pragma once

#include "core/Exception.h"
#include "core/String.h"

#include <optional>
#include <string>
#include <vector>

// A file that cannot be read or written; the message carries the system's own text.
class EInOutError : public Exception {
public:
    using Exception::Exception;
};

// A user's settings: `[Section]` headings and `Key=Value` lines, read whole and written whole.
// Writing replaces the file atomically, so a reader, a crash or a full disk meets either the
// old file or the new one, never a part of either.
class SettingsFile {
public:
    // The largest file read; anything longer is not a settings file of ours.
    static constexpr std::size_t kMaxSize = 64 * 1024;

    explicit SettingsFile(String fileName);

    // The file `fileName` in the folder where the platform keeps a program's settings for the
    // user: on Linux `$XDG_CONFIG_HOME/<program>` (`~/.config` when unset), the program's name
    // in lower case with dashes for spaces; on Windows `%APPDATA%\<program>`. Empty when the
    // system names no such folder.
    static String UserFile(const String& programName, const String& fileName);

    // Reads the file. A missing file reads as empty without a word; for one that cannot be
    // read, or lines that are not settings, the problems are returned, one phrase each, and
    // what could be read is kept.
    std::vector<std::string> Load();

    // The value of a key, spaces around it trimmed; nothing when it is not there.
    std::optional<String> ReadString(const String& section, const String& key) const;
    void WriteString(const String& section, const String& key, const String& value);

    // Writes the file anew: a temporary file in the same folder, then a rename over the old
    // one. The folder is created when it is missing. Throws EInOutError when any step fails,
    // leaving the old file as it was.
    void UpdateFile() const;

    const String& FileName() const { return fileName_; }
    // The text UpdateFile writes.
    std::string Text() const;
    // Takes the settings from a file's text; returns the lines that are not settings.
    std::vector<std::string> Parse(std::string_view text);

private:
    struct Entry {
        String section;
        String key;
        String value;
    };

    String fileName_;
    std::vector<Entry> entries_;
};

// The platform's parts, one backend file each (SettingsFileLinux.cpp, SettingsFileWindows.cpp).
namespace SettingsStore {
// The folder the platform keeps the program's settings in for this user; empty when unknown.
String UserFolder(const String& programName);
// The file's bytes; nothing when it does not exist. Throws EInOutError when it cannot be read
// or is longer than `maxSize`.
std::optional<std::string> ReadContent(const String& fileName, std::size_t maxSize);
// Replaces the file's content atomically, creating its folder when missing.
void ReplaceContent(const String& fileName, std::string_view bytes);
} // namespace SettingsStore
