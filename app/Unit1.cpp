#include "Unit1.h"

#include "core/SysUtils.h"
#include "forms/TApplication.h"

TForm1* Form1 = nullptr;

const FormClass& TForm1::Published()
{
    static const FormClass published{
        "TForm1",
        {PUBLISHED_FIELD(TForm1, Image1), PUBLISHED_FIELD(TForm1, Shape1), PUBLISHED_FIELD(TForm1, MediaPlayer1),
         PUBLISHED_FIELD(TForm1, Shape2), PUBLISHED_FIELD(TForm1, Shape3), PUBLISHED_FIELD(TForm1, Shape4)},
        {PUBLISHED_MOUSE_HANDLER(TForm1, Shape1MouseDown), PUBLISHED_MOUSE_HANDLER(TForm1, Shape2MouseDown),
         PUBLISHED_MOUSE_HANDLER(TForm1, Shape3MouseDown), PUBLISHED_MOUSE_HANDLER(TForm1, Shape4MouseDown)},
    };
    return published;
}

TForm1::TForm1(TComponent* Owner)
    : TForm(Owner)
{
    ReadLayout(Published());
}

// Each mark plays its string's tone from the file beside the executable. One tone sounds at
// a time: closing the player first cuts off whatever was playing. Failures stay silent.
void TForm1::PlayTone(const char* fileName)
{
    try {
        MediaPlayer1->Close();
        MediaPlayer1->FileName = ExtractFilePath(Application->ExeName) + fileName;
        MediaPlayer1->Open();
        MediaPlayer1->Play();
    } catch (const Exception&) {
    }
}

void TForm1::Shape1MouseDown(TObject* /*Sender*/, TMouseButton /*Button*/, TShiftState /*Shift*/, int /*X*/, int /*Y*/)
{
    PlayTone("g.wav");
}

void TForm1::Shape2MouseDown(TObject* /*Sender*/, TMouseButton /*Button*/, TShiftState /*Shift*/, int /*X*/, int /*Y*/)
{
    PlayTone("d1.wav");
}

void TForm1::Shape3MouseDown(TObject* /*Sender*/, TMouseButton /*Button*/, TShiftState /*Shift*/, int /*X*/, int /*Y*/)
{
    PlayTone("a1.wav");
}

void TForm1::Shape4MouseDown(TObject* /*Sender*/, TMouseButton /*Button*/, TShiftState /*Shift*/, int /*X*/, int /*Y*/)
{
    PlayTone("e2.wav");
}
