#include "FailingAllocation.h"
#include "Unit1.h"
#include "core/LoopTimers.h"
#include "forms/ErrorBoxLinux.h"
#include "forms/TApplication.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

struct ShownBox {
    std::string title;
    int width;
    friend bool operator==(const ShownBox&, const ShownBox&) = default;
};

std::ostream& operator<<(std::ostream& out, const ShownBox& box)
{
    return out << "\"" << box.title << "\", " << box.width << " wide";
}

// The real loop and the real error box, on SDL's offscreen driver. Every window that shows
// besides the main form is an error box: it is noted and dismissed with Enter, as a user would.
class EventLoop : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
        TApplication::InitializeVideo();
    }

    void SetUp() override
    {
        saved_ = Application;
        Application = new TApplication(nullptr);
        Application->CreateForm(&form);
        form->Show();
        SDL_AddEventWatch(WatchBoxes, this);
    }

    void TearDown() override
    {
        SDL_DelEventWatch(WatchBoxes, this);
        delete Application;
        Application = saved_;
        while (LoopTimers::Pending())
            LoopTimers::RunDue(LoopTimers::Clock::time_point::max());
    }

    void Press(TShape* mark)
    {
        SDL_Event event{};
        event.type = SDL_MOUSEBUTTONDOWN;
        event.button.windowID = form->WindowID();
        event.button.button = SDL_BUTTON_LEFT;
        event.button.clicks = 1;
        event.button.x = mark->Left + mark->Width / 2;
        event.button.y = mark->Top + mark->Height / 2;
        SDL_PushEvent(&event);
    }

    // The window of an error box that has just shown; 0 for any other event.
    std::uint32_t BoxShownBy(const SDL_Event& event) const
    {
        if (event.type != SDL_WINDOWEVENT || event.window.event != SDL_WINDOWEVENT_SHOWN
            || event.window.windowID == form->WindowID())
            return 0;
        return event.window.windowID;
    }

    static void PressEnter(std::uint32_t windowId)
    {
        SDL_Event enter{};
        enter.type = SDL_KEYDOWN;
        enter.key.windowID = windowId;
        enter.key.keysym.sym = SDLK_RETURN;
        SDL_PushEvent(&enter);
    }

    static int WatchBoxes(void* data, SDL_Event* event)
    {
        auto* self = static_cast<EventLoop*>(data);
        if (const std::uint32_t box = self->BoxShownBy(*event)) {
            SDL_Window* window = SDL_GetWindowFromID(box);
            int width = 0, height = 0;
            SDL_GetWindowSize(window, &width, &height);
            self->boxes.push_back({SDL_GetWindowTitle(window), width});
            PressEnter(box);
        }
        return 1;
    }

    // Like WatchBoxes, but counts the boxes without allocating, for tests that make allocations fail.
    static int DismissBoxes(void* data, SDL_Event* event)
    {
        auto* self = static_cast<EventLoop*>(data);
        if (const std::uint32_t box = self->BoxShownBy(*event)) {
            ++self->boxCount;
            PressEnter(box);
        }
        return 1;
    }

    TForm1* form = nullptr;
    std::vector<ShownBox> boxes;
    int boxCount = 0;

private:
    TApplication* saved_ = nullptr;
};

// A box is as wide as its text needs, so its width tells which text it shows.
int WidthFor(const String& text)
{
    return RenderErrorBox(text)->w;
}

} // namespace

// With text entry on, an input method would be handed the letter keys before the form.
TEST_F(EventLoop, TheDisplayOpensWithTextEntryOff)
{
    EXPECT_FALSE(SDL_IsTextInputActive());
    EXPECT_EQ(SDL_EventState(SDL_TEXTINPUT, SDL_QUERY), SDL_DISABLE);
}

TEST_F(EventLoop, AnErrorFromAHandlerIsReportedByItsKindAndTheLoopRunsOn)
{
    const String title = Application->Title;
    const char* message = "The handler failed with a message long enough to widen the box";
    struct Case {
        const char* kind;
        std::function<void()> raise;
        std::vector<ShownBox> boxes;
    } cases[] = {
        {"Exception", [&] { throw Exception(message); }, {{title.ToUtf8(), WidthFor(String(message) + ".")}}},
        {"wrapped Exception",
         [&] { throw Exception("outer", EPlatformError(message)); },
         {{title.ToUtf8(), WidthFor(String(message) + ".")}}},
        {"EAbort", [] { throw EAbort("silent"); }, {}},
        {"std::exception",
         [] { throw std::runtime_error("a foreign error"); },
         {{"Error", WidthFor("a foreign error")}}},
        {"anything else", [] { throw 42; }, {{"Error", WidthFor("Unknown error")}}},
    };
    for (const Case& c : cases) {
        boxes.clear();
        bool ranOn = false;
        form->Shape1->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int, int) {
            LoopTimers::Schedule(LoopTimers::Clock::now(), [&] {
                ranOn = true;
                Application->Terminate();
            });
            c.raise();
        };
        Press(form->Shape1);
        ASSERT_NO_THROW(Application->Run()) << c.kind;
        EXPECT_EQ(boxes, c.boxes) << c.kind;
        EXPECT_TRUE(ranOn) << c.kind << ": the loop stopped after the error";
        // Run again for the next case: the loop goes on until told to stop.
        TearDown();
        SetUp();
    }
}

TEST_F(EventLoop, AWaitThatFailsEndsTheLoopWithTheLibrarysMessageInsteadOfSpinning)
{
    // With the event queue shut down every wait fails at once. A loop that went round
    // again would spin for ever; the alarm turns that into a failure.
    for (const bool withTimer : {false, true}) {
        form->Shape1->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int, int) {
            if (withTimer)
                LoopTimers::Schedule(LoopTimers::Clock::now() + std::chrono::hours(1), [] {});
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
            while (SDL_WasInit(SDL_INIT_EVENTS))
                SDL_QuitSubSystem(SDL_INIT_EVENTS);
        };
        Press(form->Shape1);
        alarm(120);
        try {
            Application->Run();
            ADD_FAILURE() << "the loop ended without an error, timer " << withTimer;
        } catch (const EPlatformError& e) {
            EXPECT_NE(std::string(e.what()).find("Cannot wait for events: The event system has been shut down"),
                      std::string::npos)
                << e.what();
        }
        alarm(0);
        // The form's window went with the windowing system; the form goes before it returns.
        TearDown();
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        SetUp();
    }
}

TEST_F(EventLoop, NothingEscapesShowExceptionWhereverMemoryRunsOut)
{
    // Fails each allocation in turn, from the error text to the box's last step, until one
    // showing gets through without reaching the allocation chosen to fail.
    // The watch notes boxes with allocations of its own; here the quit request closes them.
    SDL_DelEventWatch(WatchBoxes, this);
    const Exception error("Out of memory while drawing the box");
    for (long n = 0;; ++n) {
        // The box closes on the quit request and hands it back to the loop, which here is
        // not running: it is dropped afterwards.
        SDL_Event quit{};
        quit.type = SDL_QUIT;
        SDL_PushEvent(&quit);
        testing::internal::CaptureStderr();
        bool escaped = false, failed = false;
        {
            FailingAllocation failing(n);
            try {
                Application->ShowException(error);
            } catch (...) {
                escaped = true;
            }
            failed = failing.Failed();
        }
        const std::string output = testing::internal::GetCapturedStderr();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        EXPECT_FALSE(escaped) << "allocation " << n;
        if (!failed)
            break;
        EXPECT_NE(output.find("Out of memory while drawing the box"), std::string::npos)
            << "allocation " << n << ": the error went unseen";
        ASSERT_LT(n, 100000) << "the box never got through";
    }
}

TEST_F(EventLoop, TheLoopRunsOnWhenMemoryRunsOutWhileTheFallbackBoxShows)
{
    // An error from outside the platform's family, then each allocation in turn failing while
    // the fallback box for it is built and shown, until one showing needs no more.
    SDL_DelEventWatch(WatchBoxes, this);
    struct Case {
        const char* kind;
        std::function<void()> raise;
        const char* text;
    } cases[] = {
        {"std::bad_alloc", [] { throw std::bad_alloc(); }, "std::bad_alloc"},
        {"std::exception", [] { throw std::runtime_error("a foreign error"); }, "a foreign error"},
        {"anything else", [] { throw 42; }, "Unknown error"},
    };
    for (const Case& c : cases) {
        for (long n = 0;; ++n) {
            SDL_DelEventWatch(WatchBoxes, this);
            SDL_AddEventWatch(DismissBoxes, this);
            std::optional<FailingAllocation> failing;
            bool ranOn = false;
            form->Shape1->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int, int) {
                LoopTimers::Schedule(LoopTimers::Clock::now(), [&] {
                    ranOn = true;
                    Application->Terminate();
                });
                failing.emplace(n);
                c.raise();
            };
            Press(form->Shape1);
            testing::internal::CaptureStderr();
            bool escaped = false;
            try {
                Application->Run();
            } catch (...) {
                escaped = true;
            }
            const bool failed = failing && failing->Failed();
            failing.reset();
            const std::string output = testing::internal::GetCapturedStderr();
            SDL_DelEventWatch(DismissBoxes, this);
            EXPECT_FALSE(escaped) << c.kind << ", allocation " << n << " failing: the error left the loop";
            EXPECT_TRUE(ranOn) << c.kind << ", allocation " << n << " failing: the loop stopped";
            if (failed && boxCount == 0) {
                EXPECT_NE(output.find(c.text), std::string::npos) << c.kind << ", allocation " << n << ": unseen";
            }
            const bool done = !failed;
            boxCount = 0;
            TearDown();
            SetUp();
            if (done || HasFailure())
                break;
            ASSERT_LT(n, 100000) << c.kind << ": the box never got through";
        }
    }
}
