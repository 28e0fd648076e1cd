#pragma once

#include "forms/TForm.h"
#include "forms/TImage.h"
#include "forms/TShape.h"
#include "media/TMediaPlayer.h"

// The tuner's main window: a picture of a keyboard and a violin, four invisible marks over
// the string labels G, D, A and E, and a hidden media player that sounds their tones.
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

public:
    explicit TForm1(TComponent* Owner);

    static const FormClass& Published();

private:
    void PlayTone(const char* fileName);
};

extern TForm1* Form1;
