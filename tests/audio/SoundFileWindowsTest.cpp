#include "LittleEndian.h"
#include "WindowsFolders.h"
#include "audio/AudioProbe.h"
#include "audio/WaveDecoder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <windows.h>

using namespace vtest;

namespace {

// A tenth of a second of a tone in the output format, as a whole WAV file.
std::vector<std::uint8_t> Tone(double frequency = 440)
{
    constexpr std::uint32_t frames = kOutputRate / 10;
    std::vector<std::uint8_t> file = {'R', 'I', 'F', 'F'};
    Put32(file, 36 + frames * 2);
    file.insert(file.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0, 0, 1, 0, 1, 0});
    Put32(file, kOutputRate);
    Put32(file, kOutputRate * 2);
    file.insert(file.end(), {2, 0, 16, 0, 'd', 'a', 't', 'a'});
    Put32(file, frames * 2);
    for (std::uint32_t i = 0; i < frames; ++i) {
        const auto sample
            = static_cast<std::int16_t>(8000 * std::sin(2 * 3.14159265358979 * frequency * i / kOutputRate));
        file.push_back(static_cast<std::uint8_t>(sample & 0xFF));
        file.push_back(static_cast<std::uint8_t>((sample >> 8) & 0xFF));
    }
    return file;
}

bool WriteFileAt(const std::wstring& path, const std::vector<std::uint8_t>& bytes)
{
    const HANDLE file
        = CreateFileW(Long(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    const bool ok
        = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) && written == bytes.size();
    CloseHandle(file);
    return ok;
}

class SoundFileWindows : public ::testing::Test {
protected:
    SoundFileWindows() { AudioProbe::ClearCache(); }
    ~SoundFileWindows() override { AudioProbe::ClearCache(); }

    TempFolder base{L"vt-soundfile-"};
};

} // namespace

// The tuner builds a tone's path from its own folder's, as Windows names it: a plain full
// path, whatever its script and length.
TEST_F(SoundFileWindows, TonesOpenInFoldersOfAnyScriptAndDepth)
{
    const std::vector<std::uint8_t> tone = Tone();
    for (const FolderCase& c : InstallFolders()) {
        const std::wstring path = base.Make(c.folder) + L"\\a1.wav";
        ASSERT_TRUE(WriteFileAt(path, tone)) << c.what;
        std::shared_ptr<const SoundBuffer> sound;
        EXPECT_EQ(WaveDecoder::Load(FromWide(path), sound).GetKind(), AudioError::Kind::None) << c.what;
        ASSERT_TRUE(sound) << c.what;
        EXPECT_EQ(sound->size(), kOutputRate / 10u) << c.what;
    }
}

TEST_F(SoundFileWindows, FailuresSayWhatWentWrong)
{
    const std::wstring folder = base.Make(L"Тоны");
    ASSERT_TRUE(WriteFileAt(folder + L"\\empty.wav", {}));
    struct Case {
        std::wstring path;
        AudioError::Kind expected;
    } cases[] = {
        {folder + L"\\missing.wav", AudioError::Kind::NoSuchFile},
        {base.path() + L"\\no such folder\\a1.wav", AudioError::Kind::NoSuchFile},
        {folder, AudioError::Kind::Unreadable},
        {folder + L"\\empty.wav", AudioError::Kind::NotWave},
        {L"", AudioError::Kind::NoSuchFile},
    };
    for (const Case& c : cases) {
        std::shared_ptr<const SoundBuffer> sound;
        EXPECT_EQ(WaveDecoder::Load(FromWide(c.path), sound).GetKind(), c.expected) << FromWide(c.path).ToUtf8();
        EXPECT_FALSE(sound);
    }
}

TEST_F(SoundFileWindows, ChangedFileIsReadAgain)
{
    const std::wstring path = base.Make(L"changed") + L"\\a1.wav";
    std::vector<std::uint8_t> tone = Tone();
    ASSERT_TRUE(WriteFileAt(path, tone));
    std::shared_ptr<const SoundBuffer> first;
    ASSERT_EQ(WaveDecoder::Load(FromWide(path), first).GetKind(), AudioError::Kind::None);
    // Half the samples: a new size, whatever the file times' resolution.
    tone.resize(tone.size() - kOutputRate / 10);
    tone[40] = static_cast<std::uint8_t>(kOutputRate / 10 & 0xFF);
    tone[41] = static_cast<std::uint8_t>(kOutputRate / 10 >> 8);
    ASSERT_TRUE(WriteFileAt(path, tone));
    std::shared_ptr<const SoundBuffer> second;
    ASSERT_EQ(WaveDecoder::Load(FromWide(path), second).GetKind(), AudioError::Kind::None);
    EXPECT_EQ(second->size(), kOutputRate / 20u);
}

// However the path names the file, it reaches the system as the file's own: "." and ".." are
// resolved before the extended-length prefix (under which they would be taken literally), and a
// path in the device namespace goes as it is.
TEST_F(SoundFileWindows, TonesOpenByAnyFormOfTheirPath)
{
    const std::wstring folder = base.Make(L"Тоны\\old");
    const std::wstring path = folder + L"\\a1.wav";
    ASSERT_TRUE(WriteFileAt(path, Tone()));
    std::wstring slashes = path;
    for (wchar_t& c : slashes)
        if (c == L'\\')
            c = L'/';
    const struct {
        const char* what;
        std::wstring path;
    } cases[] = {
        {"through dot-dot", folder + L"\\..\\old\\.\\a1.wav"},
        {"with forward slashes", slashes},
        {"in the device namespace", L"\\\\.\\" + path},
    };
    for (const auto& c : cases) {
        AudioProbe::ClearCache();
        std::shared_ptr<const SoundBuffer> sound;
        EXPECT_EQ(WaveDecoder::Load(FromWide(c.path), sound).GetKind(), AudioError::Kind::None) << c.what;
        EXPECT_TRUE(sound) << c.what;
    }
}

// A file rewritten in place with the same size and its last-write time set back, as some tools
// leave it, is a new file still: its change time moved.
TEST_F(SoundFileWindows, RewriteKeepingSizeAndWriteTimeIsReadAgain)
{
    const std::wstring path = base.Make(L"rewritten") + L"\\a1.wav";
    ASSERT_TRUE(WriteFileAt(path, Tone(440)));
    std::shared_ptr<const SoundBuffer> first;
    ASSERT_EQ(WaveDecoder::Load(FromWide(path), first).GetKind(), AudioError::Kind::None);

    const HANDLE file = CreateFileW(Long(path).c_str(), GENERIC_READ | FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    FILETIME written;
    ASSERT_TRUE(GetFileTime(file, nullptr, nullptr, &written));
    CloseHandle(file);
    // The change time is kept to the system's tick; a rewrite within the same tick would not show.
    Sleep(50);
    ASSERT_TRUE(WriteFileAt(path, Tone(660)));
    const HANDLE again = CreateFileW(Long(path).c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                     FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(again, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(SetFileTime(again, nullptr, nullptr, &written));
    CloseHandle(again);

    std::shared_ptr<const SoundBuffer> second;
    ASSERT_EQ(WaveDecoder::Load(FromWide(path), second).GetKind(), AudioError::Kind::None);
    ASSERT_EQ(second->size(), first->size());
    EXPECT_NE(*second, *first) << "the old tone was served from the cache";
}
