#include "forms/TPopupMenu.h"

#include "forms/PopupMenuWindow.h"
#include "forms/TForm.h"

TPopupMenu::TPopupMenu(TComponent* AOwner)
    : TComponent(AOwner)
    , Items(new TMenuItem(this))
{
}

TPopupMenu::~TPopupMenu()
{
    DestroyComponents();
}

void TPopupMenu::Popup(int X, int Y)
{
    // A key or press that comes in while the menu is up does not open a second one.
    if (open_ || Items->Count() == 0)
        return;
    TForm* form = nullptr;
    for (TComponent* owner = Owner(); owner && !form; owner = owner->Owner())
        form = dynamic_cast<TForm*>(owner);
    open_ = true;
    int chosen = -1;
    try {
        chosen = PopupMenuWindow::Track(*Items, form, TPoint{X, Y});
    } catch (...) {
        open_ = false;
        throw;
    }
    open_ = false;
    if (chosen >= 0 && chosen < Items->Count() && Items->Items(chosen)->Enabled)
        Items->Items(chosen)->Click();
}
