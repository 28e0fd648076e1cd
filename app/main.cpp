#include "CommandLine.h"
#include "Unit1.h"
#include "forms/TApplication.h"

int main()
{
    // --help, --version and a bad option end the run here, before any window opens.
    if (const CommandLine options = CommandLine::Read(); options.Action != CommandLine::Run)
        return options.Report();
    try {
        Application->Initialize();
        Application->MainFormOnTaskBar = true;
        Application->CreateForm(&Form1);
        Application->Run();
    } catch (const Exception& exception) {
        Application->ShowException(exception);
    } catch (...) {
        try {
            throw Exception("");
        } catch (const Exception& exception) {
            Application->ShowException(exception);
        }
    }
    return 0;
}
