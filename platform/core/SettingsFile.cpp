/*
 * Holds settings as a flat list of section, key and value, and converts it from and to text. Load
 * fetches the bytes through SettingsStore and passes them to Parse, which stores each setting with
 * WriteString; UpdateFile hands the result of Text back to SettingsStore. Comments and rejected
 * lines are not stored, so they are absent from the text written later.
 */
#include "core/SettingsFile.h"

#include "core/SysUtils.h"

#include <utility>

SettingsFile::SettingsFile(String fileName)
    : fileName_(std::move(fileName))
{
}

String SettingsFile::UserFile(const String& programName, const String& fileName)
{
    const String folder = SettingsStore::UserFolder(programName);
    if (folder.IsEmpty())
        return String();
    return IsPathDelimiter(folder[folder.Length() - 1]) ? folder + fileName : folder + String(u"/") + fileName;
}

std::vector<std::string> SettingsFile::Load()
{
    entries_.clear();
    std::optional<std::string> text;
    try {
        text = SettingsStore::ReadContent(fileName_, kMaxSize);
    } catch (const EInOutError& e) {
        // The entries were cleared before the read, so a failed read leaves no settings and this
        // one problem.
        return {e.what()};
    }
    return text ? Parse(*text) : std::vector<std::string>{};
}

std::vector<std::string> SettingsFile::Parse(std::string_view text)
{
    entries_.clear();
    std::vector<std::string> problems;
    String section;
    int lineNumber = 0;
    while (!text.empty()) {
        ++lineNumber;
        const auto end = text.find('\n');
        const std::string_view line = TrimSpaces(text.substr(0, end));
        // A last line without a newline gives npos: it is taken whole, and the empty rest ends the
        // loop.
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        if (line.empty() || line.front() == ';' || line.front() == '#')
            continue;
        // A lone "[" fails the second test, so a heading has at least two characters and size - 2
        // cannot wrap.
        if (line.front() == '[' && line.back() == ']') {
            section = String::FromBytes(TrimSpaces(line.substr(1, line.size() - 2)));
            continue;
        }
        const auto equals = line.find('=');
        // "=5" is rejected for want of a key, while "a=b=c" splits at the first sign into "a" and
        // "b=c".
        if (equals == std::string_view::npos || equals == 0) {
            problems.push_back("line " + std::to_string(lineNumber) + " is not a setting");
            continue;
        }
        WriteString(section, String::FromBytes(TrimSpaces(line.substr(0, equals))),
                    String::FromBytes(TrimSpaces(line.substr(equals + 1))));
    }
    return problems;
}

std::optional<String> SettingsFile::ReadString(const String& section, const String& key) const
{
    for (const Entry& entry : entries_)
        if (entry.section == section && entry.key == key)
            return entry.value;
    return std::nullopt;
}

// A repeated key overwrites the earlier value in place, so the last one in a file wins and keeps
// the first one's position.
void SettingsFile::WriteString(const String& section, const String& key, const String& value)
{
    for (Entry& entry : entries_) {
        if (entry.section == section && entry.key == key) {
            entry.value = value;
            return;
        }
    }
    entries_.push_back({section, key, value});
}

std::string SettingsFile::Text() const
{
    std::string text;
    // Sections in order of first appearance, as pointers into entries_, which stays unchanged
    // here. Entries A/x, B/y, A/z come out with x and z together under one A heading.
    std::vector<const String*> sections;
    for (const Entry& entry : entries_) {
        bool seen = false;
        for (const String* s : sections)
            seen = seen || *s == entry.section;
        if (!seen)
            sections.push_back(&entry.section);
    }
    for (const String* section : sections) {
        if (!text.empty())
            text += '\n';
        if (!section->IsEmpty())
            text.append("[").append(section->ToBytes()).append("]\n");
        for (const Entry& entry : entries_)
            if (entry.section == *section)
                text += entry.key.ToBytes() + "=" + entry.value.ToBytes() + "\n";
    }
    return text;
}

void SettingsFile::UpdateFile() const
{
    if (fileName_.IsEmpty())
        throw EInOutError("No folder for the settings is known");
    SettingsStore::ReplaceContent(fileName_, Text());
}
