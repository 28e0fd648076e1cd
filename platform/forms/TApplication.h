#pragma once

#include "core/Exception.h"
#include "forms/TForm.h"

#include <vector>

struct ExecutableFile;

// The application object: owns the forms, runs the event loop on the calling thread and
// reports errors that reach it.
class TApplication : public TComponent {
public:
    explicit TApplication(TComponent* AOwner);
    ~TApplication() override;

    void Initialize();

    // Constructs a form owned by the application and stores it in *reference; the first
    // form created becomes the main form. When construction throws, *reference is null.
    template <class TFormClass> void CreateForm(TFormClass** reference)
    {
        *reference = nullptr;
        TFormClass* form = new TFormClass(this);
        *reference = form;
        if (!mainForm_)
            mainForm_ = form;
    }

    // Shows the main form and dispatches events until the main form closes. Throws when the
    // windowing system can no longer deliver events.
    void Run();
    void Terminate() { terminated_ = true; }

    // Shows the error box for an error; the program goes on afterwards. Nothing escapes:
    // when the box itself fails, the message goes to the standard error stream.
    void ShowException(const Exception& e) noexcept;
    // Reports the error in flight from an event handler: nothing for EAbort, the error box
    // for the Exception family, the fallback box for anything else. Nothing escapes, so the
    // event loop runs on.
    void HandleException() noexcept;

    TForm* MainForm() const { return mainForm_; }
    void FormDestroyed(TForm* form);

    // Starts the windowing system on first use; throws when there is no display.
    static void InitializeVideo();
    // Has the application run `hook` as it goes, after its forms and before the windowing
    // system: the layers above this one close their devices so. Each hook runs once, the
    // last added first.
    static void AddShutdownHook(void (*hook)());

    // The error box's text for an error: the innermost wrapped message when there is one
    // and it is not empty, else the error's own; a "." is added after a last character
    // that sorts above ".".
    static String ErrorText(const Exception& e);
    // The title for an executable path: the file name up to its first ".", every character
    // after the first in lower case.
    static String TitleFromExeName(const String& exeName);

    bool MainFormOnTaskBar = false;
    // The running executable's full path, in the directory the file itself lies in; never
    // relative, so that nothing is looked for in the working directory (see ExecutableFile).
    const String ExeName;
    String Title;

private:
    TApplication(TComponent* AOwner, const ExecutableFile& executable);
    void ShowFallbackBox(const char* text) noexcept;

    TForm* mainForm_ = nullptr;
    bool terminated_ = false;
};

extern TApplication* Application;
