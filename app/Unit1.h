#pragma once

#include "Tuning.h"
#include "TunerSettings.h"

#include "forms/TForm.h"
#include "forms/TImage.h"
#include "forms/TPopupMenu.h"
#include "forms/TShape.h"
#include "media/TMediaPlayer.h"

#include <cstdint>

// The tuner's main window: a picture of a keyboard and a violin, four invisible marks over
// the string labels G, D, A and E, and a hidden media player that sounds their tones. Keys
// and a popup menu choose the pitch of A, the temperament and whether a tone holds.
class TForm1 : public TForm {
public: // Components and handlers named in the layout.
    TImage* Image1 = nullptr;
    TShape* Shape1 = nullptr;
    TMediaPlayer* MediaPlayer1 = nullptr;
    TShape* Shape2 = nullptr;
    TShape* Shape3 = nullptr;
    TShape* Shape4 = nullptr;
    void Shape1MouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void Shape2MouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void Shape3MouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void Shape4MouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void Image1MouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void FormKeyDown(TObject* Sender, WORD& Key, TShiftState Shift);

public:
    explicit TForm1(TComponent* Owner);
    ~TForm1() override;

    static const FormClass& Published();

    // The tuning the tones sound at now.
    const Tuning& CurrentTuning() const { return tuning_; }

private:
    // Plays string 0 to 3 (G, D, A, E) at the current tuning.
    void PlayString(int string);
    // Points the player at a string's tone as the current choice tunes it.
    void SetTone(int string);
    // Has every string's tone tuned ahead of its press, after the choice changed.
    void PrepareStrings();
    void Silence();
    // Opens the menu at a point of the client area.
    void ShowMenu(TPoint client);
    void BuildMenu();
    TMenuItem* AddItem(const String& caption, bool checked, bool radio, TNotifyEvent onClick);

    // A choice made by key or menu: it takes effect, shows in the caption and is remembered.
    void ChooseA4(double a4);
    void ChooseTemperament(TTemperament temperament);
    void ChooseHold(bool hold);
    void ChooseDefault();
    void Remember();
    void UpdateCaption();

    TPopupMenu* PopupMenu1 = nullptr;
    TunerSettings settings_;
    // The tuning the settings file holds; the command line's options are put over it for this
    // run only, so what is written is this with the player's own choice in it.
    Tuning remembered_;
    Tuning tuning_;
    String layoutCaption_;
    bool chinese_ = false;
    // The strings' tuning ahead once the window is up, while it is still to come.
    std::uint64_t tuneAheadTimer_ = 0;
};

extern TForm1* Form1;
