#include "forms/TApplication.h"

#include "core/ExecutableFile.h"
#include "core/LoopTimers.h"
#include "core/SysUtils.h"
#include "forms/ComposeTableSkip.h"
#include "forms/DisplayLoss.h"
#include "forms/ErrorBox.h"
#include "forms/FormWindow.h"

#include <SDL.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

TApplication* Application = nullptr;

namespace {

// The application object lives for the whole run and goes last, so that the forms and
// their media close their devices before the process ends.
struct ApplicationLifetime {
    ApplicationLifetime() { Application = new TApplication(nullptr); }
    ~ApplicationLifetime()
    {
        delete Application;
        Application = nullptr;
    }
} g_applicationLifetime;

bool g_videoStarted = false;

// Kept for the whole run: the application goes at the very end of it.
std::vector<void (*)()>& ShutdownHooks()
{
    static std::vector<void (*)()>& hooks = *new std::vector<void (*)()>;
    return hooks;
}

TForm* FormForWindow(const TApplication& application, std::uint32_t windowId)
{
    for (int i = 0; i < application.ComponentCount(); ++i)
        if (auto* form = dynamic_cast<TForm*>(application.Components(i)); form && form->WindowID() == windowId)
            return form;
    return nullptr;
}

} // namespace

TApplication::TApplication(TComponent* AOwner)
    : TApplication(AOwner, ExecutableFile::Running())
{
}

TApplication::TApplication(TComponent* AOwner, const ExecutableFile& executable)
    : TComponent(AOwner)
    , ExeName(executable.path)
    , Title(TitleFromExeName(executable.name))
{
}

TApplication::~TApplication()
{
    DestroyComponents();
    const std::vector<void (*)()>& hooks = ShutdownHooks();
    for (auto hook = hooks.rbegin(); hook != hooks.rend(); ++hook)
        (*hook)();
    ErrorBox::ReleaseResources();
    // The display connection is left for the process exit to close. SDL wakes its own event
    // wait by sending an event to the window through a second connection; one sent just
    // before the window went away comes back as an X error when SDL closes that connection,
    // and Xlib's default handler then ends the process with exit code 1.
}

void TApplication::Initialize()
{
}

void TApplication::AddShutdownHook(void (*hook)())
{
    std::vector<void (*)()>& hooks = ShutdownHooks();
    if (std::find(hooks.begin(), hooks.end(), hook) == hooks.end())
        hooks.push_back(hook);
}

void TApplication::InitializeVideo()
{
    if (g_videoStarted)
        return;
    // A tuner must not keep the screen awake or switch off the desktop's compositor.
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    // A flat picture needs no GPU: the window draws through the windowing system's own
    // shared-memory images, which keeps start-up quick and memory small.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // Windows: the window takes the executable's own icon by its resource id, which also
    // works from a folder deeper than SDL's search by file name reaches.
    SDL_SetHint(SDL_HINT_WINDOWS_INTRESOURCE_ICON, "1");
    int started;
    {
        const ComposeTableSkip noComposeTable;
        started = SDL_InitSubSystem(SDL_INIT_VIDEO);
    }
    if (started != 0)
        throw EPlatformError(String(std::string("Cannot open the display: ") + SDL_GetError()));
    // With no display reachable SDL falls back on drivers that show nothing; a window there
    // would wait unseen, forever, for a click. They are for whoever asks for them by name.
    const char* requested = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    const std::string_view driver = SDL_GetCurrentVideoDriver();
    if ((!requested || !*requested) && (driver == "offscreen" || driver == "dummy")) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        throw EPlatformError("Cannot open the display: no X11 or Wayland display is reachable");
    }
    // SDL starts with text entry on. The program takes no typed text, and with text entry on
    // an input method such as a Chinese one on IBus or Fcitx is handed every key first, and
    // may take G, D, A or E as the start of a word instead of letting it play its string.
    SDL_StopTextInput();
    DisplayLoss::EndProgramWhenLost();
    g_videoStarted = true;
}

String TApplication::TitleFromExeName(const String& exeName)
{
    String name = ExtractFileName(exeName);
    const auto dot = name.u16().find(u'.');
    const String title = name.SubString(0, dot);
    // When the first character is a surrogate pair, its second half left on its own is kept
    // as it is too.
    return title.SubString(0, 1) + AnsiLowerCase(title.SubString(std::min<std::size_t>(1, title.Length())));
}

String TApplication::ErrorText(const Exception& e)
{
    const Exception& base = e.BaseException();
    String text = (&base != &e && !base.Message().IsEmpty()) ? base.Message() : e.Message();
    if (!text.IsEmpty() && text[text.Length() - 1] > u'.')
        text += ".";
    return text;
}

void TApplication::ShowException(const Exception& e) noexcept
{
    try {
        ErrorBox::Show(Title, ErrorText(e), mainForm_);
    } catch (...) {
        // The box failed too, as it may when memory runs out: the message's bytes are there
        // already, so writing them needs no more.
        std::fputs(e.what(), stderr);
        std::fputc('\n', stderr);
    }
}

void TApplication::HandleException() noexcept
{
    try {
        throw;
    } catch (const EAbort&) {
    } catch (const Exception& e) {
        ShowException(e);
    } catch (const std::exception& e) {
        ShowFallbackBox(e.what());
    } catch (...) {
        ShowFallbackBox("Unknown error");
    }
}

void TApplication::ShowFallbackBox(const char* text) noexcept
{
    try {
        ErrorBox::Show("Error", String(text), mainForm_);
    } catch (...) {
        // Out of memory, most likely: the text is there already, and the loop must run on.
        std::fputs(text, stderr);
        std::fputc('\n', stderr);
    }
}

void TApplication::FormDestroyed(TForm* form)
{
    if (form == mainForm_) {
        mainForm_ = nullptr;
        terminated_ = true;
    }
}

namespace {

void Dispatch(TApplication& application, const SDL_Event& event)
{
    std::uint32_t windowId = 0;
    switch (event.type) {
    case SDL_QUIT:
        application.Terminate();
        return;
    case SDL_WINDOWEVENT:
        windowId = event.window.windowID;
        break;
    case SDL_MOUSEMOTION:
        windowId = event.motion.windowID;
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        windowId = event.button.windowID;
        break;
    case SDL_KEYDOWN:
        windowId = event.key.windowID;
        break;
    default:
        return;
    }
    if (TForm* form = FormForWindow(application, windowId))
        FormWindow::HandleEvent(*form, event);
}

} // namespace

void TApplication::Run()
{
    if (!mainForm_)
        return;
    mainForm_->Show();
    while (!terminated_) {
        // Sleep until the next event or the next timer; with no timer pending, on events alone.
        SDL_Event event;
        int got;
        const auto deadline = LoopTimers::NextDeadline();
        if (deadline) {
            const auto wait = std::chrono::ceil<std::chrono::milliseconds>(*deadline - LoopTimers::Clock::now());
            got = SDL_WaitEventTimeout(&event, static_cast<int>(std::clamp<std::int64_t>(wait.count(), 0, INT_MAX)));
        } else {
            got = SDL_WaitEvent(&event);
        }
        // An untimed wait returns no event only on an error; a timed one also when its time is
        // up, so there the event queue's state tells. A failed wait, typically on a queue that
        // has been shut down, fails again at once every time: going round again would spin.
        if (!got && (!deadline || !SDL_WasInit(SDL_INIT_EVENTS)))
            throw EPlatformError(String(std::string("Cannot wait for events: ") + SDL_GetError()));
        try {
            if (got)
                Dispatch(*this, event);
            LoopTimers::RunDue();
        } catch (...) {
            HandleException();
        }
    }
}
