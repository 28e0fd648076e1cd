#include "Unit1.h"

#include "CommandLine.h"

#include "core/LoopTimers.h"
#include "core/SysUtils.h"
#include "core/UserLanguage.h"
#include "forms/TApplication.h"

#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>

TForm1* Form1 = nullptr;

namespace {

const std::array<const char*, Tuning::kStringCount> kToneFiles{"g.wav", "d1.wav", "a1.wav", "e2.wav"};

// Long enough for the window to be up first, well before a player's first press.
constexpr std::chrono::milliseconds kTuneAheadAfterStart{250};

// The reference pitches ensembles tune to, from baroque to the highest orchestras'.
const double kStandardA4[] = {415, 430, 432, 435, 440, 441, 442, 443, 444, 446, 466};

struct Text {
    const char16_t* english;
    const char16_t* chinese;
};
const Text kPureFifths{u"Pure fifths", u"\u7EAF\u4E94\u5EA6"};
const Text kEqualTemperament{u"Equal temperament", u"\u5341\u4E8C\u5E73\u5747\u5F8B"};
const Text kHoldTone{u"Hold the tone until stopped", u"\u6301\u7EED\u53D1\u97F3\u76F4\u5230\u505C\u6B62"};
const Text kSilence{u"Silence", u"\u9759\u97F3"};
const Text kBackToDefault{u"Back to A = 440 Hz, pure fifths", u"\u6062\u590D A = 440 Hz\uFF0C\u7EAF\u4E94\u5EA6"};

} // namespace

const FormClass& TForm1::Published()
{
    static const FormClass published{
        "TForm1",
        {PUBLISHED_FIELD(TForm1, Image1), PUBLISHED_FIELD(TForm1, Shape1), PUBLISHED_FIELD(TForm1, MediaPlayer1),
         PUBLISHED_FIELD(TForm1, Shape2), PUBLISHED_FIELD(TForm1, Shape3), PUBLISHED_FIELD(TForm1, Shape4)},
        {PUBLISHED_MOUSE_HANDLER(TForm1, Shape1MouseDown), PUBLISHED_MOUSE_HANDLER(TForm1, Shape2MouseDown),
         PUBLISHED_MOUSE_HANDLER(TForm1, Shape3MouseDown), PUBLISHED_MOUSE_HANDLER(TForm1, Shape4MouseDown),
         PUBLISHED_MOUSE_HANDLER(TForm1, Image1MouseDown)},
        {PUBLISHED_KEY_HANDLER(TForm1, FormKeyDown)},
    };
    return published;
}

TForm1::TForm1(TComponent* Owner)
    : TForm(Owner)
{
    ReadLayout(Published());
    layoutCaption_ = Caption;
    chinese_ = UserLanguage() == "zh";
    // A settings file that cannot be read never stops the tuner: what it says goes to the
    // standard error stream, and its values take their defaults.
    std::string note;
    remembered_ = settings_.Load(note);
    if (!note.empty())
        std::fprintf(stderr, "violin-tuner: %s\n", note.c_str());
    tuning_ = CommandLine::Read().Apply(remembered_);
    UpdateCaption();
    // Away from the files' own pitch (just when the caption says so), the strings are tuned
    // ahead too, in the worker, once the window is up: the first press then finds its tone
    // ready, and the window is not kept waiting for it.
    if (tuning_.ShowsInCaption()) {
        tuneAheadTimer_ = LoopTimers::Schedule(LoopTimers::Clock::now() + kTuneAheadAfterStart, [this] {
            tuneAheadTimer_ = 0;
            PrepareStrings();
        });
    }
}

TForm1::~TForm1()
{
    if (tuneAheadTimer_)
        LoopTimers::Cancel(tuneAheadTimer_);
}

// Each string plays its tone from the file beside the executable, tuned to the current
// choice. One tone sounds at a time: closing the player first cuts off whatever was playing.
// Failures stay silent.
void TForm1::PlayString(int string)
{
    try {
        MediaPlayer1->Close();
        SetTone(string);
        MediaPlayer1->Open();
        MediaPlayer1->Play();
    } catch (const Exception&) {
    }
}

void TForm1::SetTone(int string)
{
    MediaPlayer1->FileName = ExtractFilePath(Application->ExeName) + kToneFiles.at(static_cast<std::size_t>(string));
    MediaPlayer1->Frequency = tuning_.StringFrequency(string);
    MediaPlayer1->NominalFrequency = Tuning::NominalFrequency(string);
    MediaPlayer1->Hold = tuning_.Hold;
}

// The tuning runs in the player's own thread, so that a press right after a change is heard
// as soon as one at the default (row BM_PressHandlerTuned). The tone that sounds now goes on
// as it was opened. A tone that cannot be tuned stays silent when pressed, as ever.
void TForm1::PrepareStrings()
{
    for (int string = 0; string < static_cast<int>(kToneFiles.size()); ++string) {
        try {
            SetTone(string);
            MediaPlayer1->Prepare();
        } catch (const Exception&) {
        }
    }
}

void TForm1::Silence()
{
    MediaPlayer1->Close();
}

void TForm1::Shape1MouseDown(TObject* /*Sender*/, TMouseButton /*Button*/, TShiftState /*Shift*/, int /*X*/, int /*Y*/)
{
    PlayString(0);
}

void TForm1::Shape2MouseDown(TObject* /*Sender*/, TMouseButton /*Button*/, TShiftState /*Shift*/, int /*X*/, int /*Y*/)
{
    PlayString(1);
}

void TForm1::Shape3MouseDown(TObject* /*Sender*/, TMouseButton /*Button*/, TShiftState /*Shift*/, int /*X*/, int /*Y*/)
{
    PlayString(2);
}

void TForm1::Shape4MouseDown(TObject* /*Sender*/, TMouseButton /*Button*/, TShiftState /*Shift*/, int /*X*/, int /*Y*/)
{
    PlayString(3);
}

// A press on the picture away from the marks: the right button opens the menu, and any other
// stops a held tone.
void TForm1::Image1MouseDown(TObject* /*Sender*/, TMouseButton Button, TShiftState /*Shift*/, int X, int Y)
{
    if (Button == mbRight)
        ShowMenu({Image1->Left + X, Image1->Top + Y});
    else if (tuning_.Hold)
        Silence();
}

void TForm1::FormKeyDown(TObject* /*Sender*/, WORD& Key, TShiftState Shift)
{
    const bool plain = !Shift.Contains(ssCtrl) && !Shift.Contains(ssAlt);
    int string = -1;
    switch (Key) {
    case 'G':
    case '1':
    case VK_NUMPAD0 + 1:
        string = 0;
        break;
    case 'D':
    case '2':
    case VK_NUMPAD0 + 2:
        string = 1;
        break;
    case 'A':
    case '3':
    case VK_NUMPAD0 + 3:
        string = 2;
        break;
    case 'E':
    case '4':
    case VK_NUMPAD0 + 4:
        string = 3;
        break;
    case VK_UP:
        if (plain && tuning_.A4 + 1 <= Tuning::kMaxA4)
            ChooseA4(tuning_.A4 + 1);
        return;
    case VK_DOWN:
        if (plain && tuning_.A4 - 1 >= Tuning::kMinA4)
            ChooseA4(tuning_.A4 - 1);
        return;
    case VK_ESCAPE:
        Silence();
        return;
    case VK_APPS:
    case VK_F10:
        if (Key == VK_APPS || (Shift.Contains(ssShift) && plain)) {
            // From the keyboard the menu opens at the pointer when it is over the window,
            // else near the window's top-left corner.
            const std::optional<TPoint> pointer = PointerPosition();
            ShowMenu(pointer ? *pointer : TPoint{Image1->Left + 16, Image1->Top + 16});
        }
        return;
    default:
        return;
    }
    if (plain)
        PlayString(string);
}

void TForm1::ShowMenu(TPoint client)
{
    BuildMenu();
    const TPoint screen = ClientToScreen(client);
    PopupMenu1->Popup(screen.X, screen.Y);
}

TMenuItem* TForm1::AddItem(const String& caption, bool checked, bool radio, TNotifyEvent onClick)
{
    auto* item = new TMenuItem(PopupMenu1);
    item->Caption = caption;
    item->Checked = checked;
    item->RadioItem = radio;
    item->OnClick = std::move(onClick);
    PopupMenu1->Items->Add(item);
    return item;
}

void TForm1::BuildMenu()
{
    // The menu is made when it is first opened: a player who never opens it never pays for it.
    if (!PopupMenu1)
        PopupMenu1 = new TPopupMenu(this);
    PopupMenu1->Items->Clear();
    auto text = [this](const Text& t) { return String(chinese_ ? t.chinese : t.english); };
    auto aCaption = [](double a4) { return String("A = ") + Tuning::FormatA4(a4) + " Hz"; };
    // An A of no standard, chosen by key or on the command line, shows in its place among them
    // as an item of its own, checked.
    bool shown = false;
    for (const double a4 : kStandardA4) {
        if (!shown && tuning_.A4 < a4)
            AddItem(aCaption(tuning_.A4), true, true, {});
        shown = shown || tuning_.A4 <= a4;
        AddItem(aCaption(a4), a4 == tuning_.A4, true, [this, a4](TObject*) { ChooseA4(a4); });
    }
    if (!shown)
        AddItem(aCaption(tuning_.A4), true, true, {});
    AddItem("-", false, false, {});
    const bool pure = tuning_.Temperament == TTemperament::Pure;
    AddItem(text(kPureFifths), pure, true, [this](TObject*) { ChooseTemperament(TTemperament::Pure); });
    AddItem(text(kEqualTemperament), !pure, true, [this](TObject*) { ChooseTemperament(TTemperament::Equal); });
    AddItem("-", false, false, {});
    AddItem(text(kHoldTone), tuning_.Hold, false, [this](TObject*) { ChooseHold(!tuning_.Hold); });
    AddItem(text(kSilence), false, false, [this](TObject*) { Silence(); });
    AddItem("-", false, false, {});
    AddItem(text(kBackToDefault), false, false, [this](TObject*) { ChooseDefault(); });
}

void TForm1::ChooseA4(double a4)
{
    if (a4 == tuning_.A4)
        return;
    tuning_.A4 = remembered_.A4 = a4;
    UpdateCaption();
    Remember();
    PrepareStrings();
}

void TForm1::ChooseTemperament(TTemperament temperament)
{
    if (temperament == tuning_.Temperament)
        return;
    tuning_.Temperament = remembered_.Temperament = temperament;
    UpdateCaption();
    Remember();
    PrepareStrings();
}

void TForm1::ChooseHold(bool hold)
{
    if (hold == tuning_.Hold)
        return;
    tuning_.Hold = remembered_.Hold = hold;
    Remember();
    PrepareStrings();
}

void TForm1::ChooseDefault()
{
    if (tuning_.A4 == Tuning::kDefaultA4 && tuning_.Temperament == TTemperament::Pure)
        return;
    tuning_.A4 = remembered_.A4 = Tuning::kDefaultA4;
    tuning_.Temperament = remembered_.Temperament = TTemperament::Pure;
    UpdateCaption();
    Remember();
    PrepareStrings();
}

// A choice that cannot be written still holds for this run; the reason goes to the standard
// error stream rather than into a box, as tuning goes on.
void TForm1::Remember()
{
    try {
        settings_.Save(remembered_);
    } catch (const Exception& e) {
        std::fprintf(stderr, "violin-tuner: the choice is not remembered: %s\n", e.what());
    }
}

void TForm1::UpdateCaption()
{
    SetCaption(layoutCaption_ + tuning_.CaptionSuffix(chinese_));
}
