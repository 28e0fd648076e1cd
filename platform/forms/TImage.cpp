#include "forms/TImage.h"

#include "forms/TForm.h"
#include "graphics/TCanvas.h"

void TImage::Paint(TCanvas& canvas)
{
    const TGraphic* graphic = Picture.GraphicAt(Parent() ? Parent()->PixelScale() : 1);
    if (!graphic)
        return;
    if (Stretch) {
        canvas.StretchDraw(0, 0, Width, Height, *graphic);
    } else if (Center) {
        canvas.Draw((Width - graphic->Width()) / 2, (Height - graphic->Height()) / 2, *graphic);
    } else {
        canvas.Draw(0, 0, *graphic);
    }
}
