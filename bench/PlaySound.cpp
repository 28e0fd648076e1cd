// The reference player under Wine, and the control of the gap tests there: Windows' own
// PlaySound, each line of standard input naming a WAV file (UTF-8) to play at once, cutting off
// the one before, as a press does.
//
// Before it reads the first line it plays a moment of silence to the end and then writes
// "ready" on standard output: the first PlaySound loads the audio drivers and connects to the
// sound server, which on a busy machine takes seconds, and a press waiting behind that would
// count as one that was not heard.
//
// Started with a file named on its command line, it plays that file at once, to its end, and
// exits: the benchmark's reference for starting a player per sound, as paplay is on Linux.
#include <windows.h>

#include <mmsystem.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "WavWriter.h"

int main(int argc, char** argv)
{
    if (argc > 1)
        return PlaySoundA(argv[1], NULL, SND_FILENAME | SND_SYNC | SND_NODEFAULT) ? 0 : 1;

    const std::vector<std::uint8_t> silence = WavWriter::Encode(std::vector<std::int16_t>(4800), 1, 48000);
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
