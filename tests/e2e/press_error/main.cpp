#include "Unit1.h"
#include "forms/TApplication.h"

// The tuner with marks whose presses fail with an error of the platform's family, which the
// event loop reports in its error box while the main window shows.
int main()
{
    Application->CreateForm(&Form1);
    for (TShape* mark : {Form1->Shape1, Form1->Shape2, Form1->Shape3, Form1->Shape4})
        mark->OnMouseDown = [](TObject*, TMouseButton, TShiftState, int, int) { throw Exception("The press failed"); };
    Application->Run();
    return 0;
}
