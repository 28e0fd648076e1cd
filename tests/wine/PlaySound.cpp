// The control player of the gap tests under Wine: Windows' own PlaySound, each line of standard
// input naming a WAV file (UTF-8) to play at once, cutting off the one before, as a press does.
#include <windows.h>

#include <mmsystem.h>

#include <cstdio>
#include <cstring>

int main()
{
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
