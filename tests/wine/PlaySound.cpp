// The control player of the gap tests under Wine: Windows' own PlaySound, each line of standard
// input naming a WAV file (UTF-8) to play at once, cutting off the one before, as a press does.
//
// Before it reads the first line it plays a moment of silence to the end and then writes
// "ready" on standard output: the first PlaySound loads the audio drivers and connects to the
// sound server, which on a busy machine takes seconds, and a press waiting behind that would
// count as one that was not heard.
#include <windows.h>

#include <mmsystem.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

void Put16(std::vector<unsigned char>& out, std::uint16_t v)
{
    out.push_back(static_cast<unsigned char>(v));
    out.push_back(static_cast<unsigned char>(v >> 8));
}

void Put32(std::vector<unsigned char>& out, std::uint32_t v)
{
    Put16(out, static_cast<std::uint16_t>(v));
    Put16(out, static_cast<std::uint16_t>(v >> 16));
}

void PutTag(std::vector<unsigned char>& out, const char* tag)
{
    out.insert(out.end(), tag, tag + 4);
}

// A WAV file of 16-bit mono silence, in memory.
std::vector<unsigned char> Silence(std::uint32_t rate, std::uint32_t frames)
{
    std::vector<unsigned char> wav;
    const std::uint32_t data = frames * 2;
    PutTag(wav, "RIFF");
    Put32(wav, 36 + data);
    PutTag(wav, "WAVE");
    PutTag(wav, "fmt ");
    Put32(wav, 16);
    Put16(wav, 1); // PCM
    Put16(wav, 1); // mono
    Put32(wav, rate);
    Put32(wav, rate * 2);
    Put16(wav, 2);
    Put16(wav, 16);
    PutTag(wav, "data");
    Put32(wav, data);
    wav.resize(wav.size() + data, 0);
    return wav;
}

} // namespace

int main()
{
    const std::vector<unsigned char> silence = Silence(48000, 4800);
    PlaySoundW(reinterpret_cast<LPCWSTR>(silence.data()), NULL, SND_MEMORY | SND_SYNC | SND_NODEFAULT);
    std::puts("ready");
    std::fflush(stdout);

    char line[4096];
    wchar_t path[4096];
    while (fgets(line, sizeof line, stdin)) {
        line[strcspn(line, "\r\n")] = '\0';
        if (!line[0])
            continue;
        if (!MultiByteToWideChar(CP_UTF8, 0, line, -1, path, static_cast<int>(sizeof path / sizeof path[0])))
            continue;
        PlaySoundW(path, NULL, SND_FILENAME | SND_ASYNC | SND_NODEFAULT);
    }
    PlaySoundW(NULL, NULL, 0);
    return 0;
}
