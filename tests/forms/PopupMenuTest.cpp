#include "forms/TPopupMenu.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

// Items belong to their owner and stand in their parent's list until either goes; a handler
// may rebuild the menu that called it.
TEST(PopupMenu, ItemsLeaveTheirListWhenDestroyedAndClearDestroysThem)
{
    TComponent owner(nullptr);
    auto* menu = new TPopupMenu(&owner);
    std::string clicked;
    for (const char* caption : {"A = 415 Hz", "-", "Silence"}) {
        auto* item = new TMenuItem(menu);
        item->Caption = caption;
        item->OnClick = [&clicked, caption, menu](TObject*) {
            clicked = caption;
            menu->Items->Clear();
        };
        menu->Items->Add(item);
    }
    ASSERT_EQ(menu->Items->Count(), 3);
    EXPECT_TRUE(menu->Items->Items(1)->IsLine());
    EXPECT_EQ(menu->ComponentCount(), 4) << "the root item and three entries";

    delete menu->Items->Items(1);
    ASSERT_EQ(menu->Items->Count(), 2);
    EXPECT_EQ(menu->Items->Items(1)->Caption, String("Silence"));

    menu->Items->Items(0)->Click();
    EXPECT_EQ(clicked, "A = 415 Hz");
    EXPECT_EQ(menu->Items->Count(), 0) << "the handler cleared the menu it was called from";
    EXPECT_EQ(menu->ComponentCount(), 1);

    // Opening an empty menu shows nothing and returns at once.
    menu->Popup(10, 10);
    EXPECT_FALSE(menu->Open());
}
