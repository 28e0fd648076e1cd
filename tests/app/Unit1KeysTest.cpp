/*
 * Drives the main window with made-up key presses and checks the tuning, the caption, the media
 * player and the settings file. The environment is pointed at a private folder before the settings
 * path is asked for and before a form exists; a test that needs stored settings writes them before
 * Show. Keys go straight to the window's event handler, so their effect can be checked as soon as
 * the call returns. Only work put off to LoopTimers has to be run by hand.
 */
#include "Unit1.h"
#include "audio/AudioProbe.h"
#include "core/LoopTimers.h"
#include "core/SettingsFile.h"
#include "core/SysUtils.h"
#include "forms/FormWindow.h"
#include "forms/TApplication.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace {

// The main window on SDL's offscreen driver, with a settings folder of its own.
class Unit1Keys : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // SDL chooses its drivers when a subsystem starts, so the hints must come before
        // InitializeVideo. The dummy audio driver opens without any sound hardware.
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
        SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
        TApplication::InitializeVideo();
    }

    // The settings go to a folder of the test's own, wherever the platform looks for them.
    void SetUp() override
    {
        // CTest runs each case as a process of its own, side by side: each needs its own folder.
        const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
        config_ = std::filesystem::temp_directory_path() / (std::string("vt-unit1-keys-") + test->name());
        std::filesystem::remove_all(config_);
        // On POSIX systems putenv keeps the pointer it is given instead of copying the text, so
        // the strings must outlive this call.
        static std::string xdg, appData;
        xdg = "XDG_CONFIG_HOME=" + config_.string();
        appData = "APPDATA=" + config_.string();
        putenv(xdg.data());
        putenv(appData.data());
        // Asked only now, since the answer depends on the variables set above.
        settings_ = std::filesystem::path(SettingsFile::UserFile("Violin Tuner", "settings.ini").ToBytes());
    }
    void TearDown() override
    {
        // The form goes first, so that nothing it does while closing can meet a folder already
        // removed.
        form.reset();
        std::filesystem::remove_all(config_);
    }

    void Show()
    {
        // A second call stands for a restart: a new form is made from the file as it is then. The
        // old form is destroyed only after the new one has been constructed.
        form = std::make_unique<TForm1>(nullptr);
        form->Show();
    }

    void Key(SDL_Keycode key, Uint16 mods = KMOD_NONE)
    {
        // Zeroed, so only the fields set below carry meaning; the key is given by its symbol, and
        // the scancode stays 0.
        SDL_Event event{};
        event.type = SDL_KEYDOWN;
        event.key.windowID = form->WindowID();
        event.key.keysym.sym = key;
        event.key.keysym.mod = mods;
        FormWindow::HandleEvent(*form, event);
    }

    std::filesystem::path SettingsFile() const { return settings_; }
    std::string Settings() const
    {
        std::ifstream in(SettingsFile(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    std::filesystem::path config_;
    std::filesystem::path settings_;
    std::unique_ptr<TForm1> form;
};

} // namespace

TEST_F(Unit1Keys, UpAndDownMoveAWithinItsRangeAndAreRemembered)
{
    Show();
    // Taken before any key, while the tuning is the default and the caption has no suffix.
    const std::string caption = form->Caption.ToUtf8();
    Key(SDLK_UP);
    Key(SDLK_UP);
    EXPECT_EQ(form->CurrentTuning().A4, 442);
    EXPECT_EQ(form->Caption.ToUtf8(), caption + " \u2014 A = 442 Hz");
    // One changed value writes all three settings, and the folder, which SetUp leaves missing, is
    // made on the way.
    EXPECT_EQ(Settings(), "[Tuning]\nA4=442\nTemperament=pure\nHold=false\n");
    Key(SDLK_DOWN);
    EXPECT_EQ(form->CurrentTuning().A4, 441);
    // With Ctrl or Alt the arrows are not the tuner's.
    Key(SDLK_UP, KMOD_LCTRL);
    Key(SDLK_DOWN, KMOD_LALT);
    EXPECT_EQ(form->CurrentTuning().A4, 441);
    Key(SDLK_DOWN);
    EXPECT_EQ(form->Caption.ToUtf8(), caption) << "back at the default, the caption is the layout's";

    // The folder exists by now because the earlier presses saved into it; opening the stream
    // replaces the old contents.
    std::ofstream(SettingsFile(), std::ios::binary) << "[Tuning]\nA4=494\n";
    Show();
    Key(SDLK_UP);
    EXPECT_EQ(form->CurrentTuning().A4, 494);
    // A save would have added the Temperament and Hold lines, so the short text proves that none
    // took place.
    EXPECT_EQ(Settings(), "[Tuning]\nA4=494\n") << "nothing changed, nothing written";
    // From 494 down to 392 is 102 steps of 1 Hz, so 200 presses run well past the lower end.
    for (int i = 0; i < 200; ++i)
        Key(SDLK_DOWN);
    EXPECT_EQ(form->CurrentTuning().A4, 392);
}

TEST_F(Unit1Keys, LettersAndDigitsPlayTheirStringsAtTheTuningAndEscapeSilences)
{
    // An ofstream does not create folders, and nothing has been saved yet in this test.
    std::filesystem::create_directories(SettingsFile().parent_path());
    std::ofstream(SettingsFile(), std::ios::binary) << "[Tuning]\nA4=442\nTemperament=equal\nHold=true\n";
    Show();
    struct Case {
        SDL_Keycode key;
        Uint16 mods;
        const char* file;
        // The string at A = 442 in equal temperament: for G, 442 * 2^(-14/12) = 196.8886.
        double frequency;
        // The string at the default tuning, whatever is chosen: for G, 440 * 4/9 = 195.5556.
        double nominal;
    } cases[] = {
        {SDLK_g, KMOD_NONE, "g.wav", 196.8886, 195.5556},    {SDLK_d, KMOD_LSHIFT, "d1.wav", 294.9996, 293.3333},
        {SDLK_a, KMOD_CAPS, "a1.wav", 442.0, 440.0},         {SDLK_e, KMOD_NONE, "e2.wav", 662.2517, 660.0},
        {SDLK_1, KMOD_NONE, "g.wav", 196.8886, 195.5556},    {SDLK_2, KMOD_NONE, "d1.wav", 294.9996, 293.3333},
        {SDLK_3, KMOD_NONE, "a1.wav", 442.0, 440.0},         {SDLK_4, KMOD_NONE, "e2.wav", 662.2517, 660.0},
        {SDLK_KP_1, KMOD_NONE, "g.wav", 196.8886, 195.5556},
    };
    for (const Case& c : cases) {
        // Several keys share a file, so a name left from an earlier case could hide a key that
        // does nothing.
        form->MediaPlayer1->FileName = String();
        Key(c.key, c.mods);
        EXPECT_EQ(ExtractFileName(form->MediaPlayer1->FileName).ToUtf8(), c.file) << SDL_GetKeyName(c.key);
        EXPECT_NEAR(form->MediaPlayer1->Frequency, c.frequency, 0.0001) << c.file;
        EXPECT_NEAR(form->MediaPlayer1->NominalFrequency, c.nominal, 0.0001) << c.file;
        EXPECT_TRUE(form->MediaPlayer1->Hold);
        EXPECT_NE(form->MediaPlayer1->DeviceID(), 0u) << c.file << " is open";
        Key(SDLK_ESCAPE);
        EXPECT_EQ(form->MediaPlayer1->DeviceID(), 0u) << "Escape closes " << c.file;
    }
    // Other letters, and the string letters with Ctrl, play nothing.
    form->MediaPlayer1->FileName = String();
    Key(SDLK_b);
    Key(SDLK_g, KMOD_LCTRL);
    Key(SDLK_5);
    // A key that plays sets the file name, so an empty one shows that none of the three did.
    EXPECT_TRUE(form->MediaPlayer1->FileName.IsEmpty());
}

TEST_F(Unit1Keys, TheDefaultTuningPlaysTheFilesAtTheirOwnPitch)
{
    Show();
    Key(SDLK_a);
    EXPECT_EQ(form->MediaPlayer1->Frequency, form->MediaPlayer1->NominalFrequency);
    EXPECT_FALSE(form->MediaPlayer1->Hold);
    // Neither showing the window nor playing a string may create the file.
    EXPECT_FALSE(std::filesystem::exists(SettingsFile())) << "playing is no choice to remember";
}

// Away from the default, the strings are tuned ahead once the window is up, not while it is
// made; at the default there is nothing to tune, and a window gone first leaves nothing to run.
TEST_F(Unit1Keys, AChosenPitchIsTunedAheadOnceTheWindowIsUp)
{
    // A moment one second ahead: RunDue then treats timers due within that second as due, and the
    // test need not wait.
    const auto later = [] { return LoopTimers::Clock::now() + std::chrono::seconds(1); };
    struct Case {
        const char* name;
        const char* settings;
        bool closedFirst;
        // One sound for each of the four strings, or none.
        std::size_t tuned;
    } cases[] = {
        {"A = 442 Hz", "[Tuning]\nA4=442\n", false, 4},
        {"the default", "", false, 0},
        {"A = 442 Hz, closed before", "[Tuning]\nA4=442\n", true, 0},
    };
    std::filesystem::create_directories(SettingsFile().parent_path());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Timers left over from before run first and the cache is cleared after them; the other
        // way round, their sounds would count for this case.
        LoopTimers::RunDue(later());
        AudioProbe::ClearCache();
        std::ofstream(SettingsFile(), std::ios::binary) << c.settings;
        Show();
        EXPECT_EQ(AudioProbe::TunedSounds(), 0u) << "tuned while the window was made";
        // The form goes while its work is still pending; that work must then not run.
        if (c.closedFirst)
            form.reset();
        LoopTimers::RunDue(later());
        EXPECT_EQ(AudioProbe::TunedSounds(), c.tuned);
        form.reset();
    }
}
