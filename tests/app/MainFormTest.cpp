/*
 * Builds the main form from its layout, without showing a window, and compares it with the
 * designed values. The fixture gives each of its tests a new form, and a table of names and bounds
 * is checked against the form's components, fields and controls together. Other tests read the
 * picture's pixels and ask ControlAt which control lies at a point, so that picture and marks are
 * held to the same coordinates. The last test needs no main form: it asks for a layout that does
 * not exist.
 */
#include "Unit1.h"
#include "forms/TApplication.h"
#include "graphics/GraphicSurface.h"
#include "graphics/TCanvas.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Bounds are in unscaled client pixels. The visible flag is the control's own property, so it can
// be true while the form is not shown.
struct Bounds {
    const char* name;
    const char* className;
    int left, top, width, height;
    bool visible;
};

// The main window's components in stacking order, bottom to top.
const Bounds kComponents[] = {
    {"Image1", "TImage", 0, 0, 729, 345, true},
    {"Shape1", "TShape", 40, 272, 33, 33, true},
    {"MediaPlayer1", "TMediaPlayer", 112, 32, 253, 30, false},
    {"Shape2", "TShape", 128, 272, 33, 33, true},
    {"Shape3", "TShape", 216, 272, 33, 33, true},
    {"Shape4", "TShape", 304, 272, 33, 33, true},
};

class MainForm : public ::testing::Test {
protected:
    // The form has no owner component, so the unique_ptr alone deletes it when the test ends.
    void SetUp() override { form = std::make_unique<TForm1>(nullptr); }
    std::unique_ptr<TForm1> form;
};

} // namespace

TEST_F(MainForm, IsBuiltFromItsLayout)
{
    EXPECT_EQ(form->Name, String("Form1"));
    EXPECT_EQ(form->Caption.ToUtf8(), "小提琴校音软件1.0 作者:Lorvanek");
    EXPECT_EQ(form->ClientWidth, 729);
    // One row more than the 345 of Image1, which leaves row 345 to the window colour.
    EXPECT_EQ(form->ClientHeight, 346);
    EXPECT_EQ(form->Color, clBtnFace);
    EXPECT_EQ(ColorToRGB(form->Color), 0xF0F0F0u);
    EXPECT_EQ(form->Font.Name, String("Tahoma"));
    EXPECT_EQ(form->Font.Height, -11);
    EXPECT_EQ(form->Position, poDefaultPosOnly);
    EXPECT_EQ(form->BorderStyle, bsSizeable);
    EXPECT_EQ(form->BorderIcons, unsigned(biSystemMenu | biMinimize | biMaximize));
    EXPECT_EQ(form->PixelsPerInch, 96);
    EXPECT_EQ(form->TextHeight, 13);
    EXPECT_FALSE(form->Visible()) << "the event loop shows the window, not the constructor";

    // These two checks end the test on failure, because the loop below indexes six entries in both
    // lists.
    ASSERT_EQ(form->ComponentCount(), 6);
    ASSERT_EQ(form->Controls().size(), 6u);
    // Must stay in the order of kComponents, since one index picks the row, the field, the
    // component and the stacked control.
    const TComponent* fields[]
        = {form->Image1, form->Shape1, form->MediaPlayer1, form->Shape2, form->Shape3, form->Shape4};
    for (int i = 0; i < 6; ++i) {
        const Bounds& b = kComponents[i];
        auto* control = dynamic_cast<TControl*>(form->Components(i));
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(control, fields[i]) << b.name << " is bound to its field";
        EXPECT_EQ(control, form->Controls()[i]) << b.name << " stacks in layout order";
        EXPECT_EQ(control->Name, String(b.name));
        EXPECT_EQ(control->Parent(), form.get());
        EXPECT_EQ(control->Left, b.left) << b.name;
        EXPECT_EQ(control->Top, b.top) << b.name;
        EXPECT_EQ(control->Width, b.width) << b.name;
        EXPECT_EQ(control->Height, b.height) << b.name;
        EXPECT_EQ(control->Visible, b.visible) << b.name;
    }
    EXPECT_EQ(form->MediaPlayer1->TabOrder, 0);
}

TEST_F(MainForm, MarksAreInvisibleHandCursorHotSpotsWithTheirHandlers)
{
    // A clear brush and a clear pen draw nothing, yet the shapes stay Visible, which keeps them
    // open to hit testing.
    for (TShape* shape : {form->Shape1, form->Shape2, form->Shape3, form->Shape4}) {
        EXPECT_EQ(shape->Shape, stRectangle);
        EXPECT_EQ(shape->Brush.Style, bsClear);
        EXPECT_EQ(shape->Pen.Style, psClear);
        EXPECT_EQ(shape->Cursor, crHandPoint);
        EXPECT_TRUE(static_cast<bool>(shape->OnMouseDown)) << shape->Name.ToUtf8();
    }
    EXPECT_EQ(form->Image1->Cursor, crDefault);
}

TEST_F(MainForm, TheMediaPlayerStartsClosedWithItsDefaults)
{
    const TMediaPlayer& player = *form->MediaPlayer1;
    EXPECT_EQ(player.DeviceID(), 0u) << "nothing is opened before a mark is pressed";
    EXPECT_EQ(player.DeviceType, dtAutoSelect);
    EXPECT_FALSE(player.AutoOpen);
    EXPECT_TRUE(player.AutoRewind);
    EXPECT_FALSE(player.Shareable);
    EXPECT_TRUE(player.FileName.IsEmpty());
}

TEST_F(MainForm, PicturePutsTheLabelsUnderTheMarks)
{
    const TGraphic* picture = form->Image1->Picture.Graphic();
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->Width(), 729);
    EXPECT_EQ(picture->Height(), 346);
    SDL_Surface* s = SurfaceOf(*picture);
    // SDL counts pitch in bytes, so dividing by 4 gives the row length in pixels; this holds only
    // for a surface with 32-bit pixels. The result is packed as 0xRRGGBB: red 255, green 168 and
    // blue 0 give 0xFFA800.
    auto rgb = [&](int x, int y) {
        Uint8 r, g, b;
        SDL_GetRGB(static_cast<const Uint32*>(s->pixels)[y * (s->pitch / 4) + x], s->format, &r, &g, &b);
        return (Uint32(r) << 16) | (Uint32(g) << 8) | b;
    };
    const TShape* marks[] = {form->Shape1, form->Shape2, form->Shape3, form->Shape4};
    // Top left corners of the 28-pixel squares, in the order of marks. The last pixel inside a
    // square is therefore at x + 27 and y + 27.
    const int squares[][2] = {{43, 275}, {132, 275}, {219, 275}, {307, 275}};
    for (int i = 0; i < 4; ++i) {
        const auto [x, y] = squares[i];
        // The orange square's corners lie inside its mark, with a margin of one to four pixels.
        for (const auto& [cx, cy] : {std::pair{x, y}, {x + 27, y}, {x, y + 27}, {x + 27, y + 27}}) {
            EXPECT_EQ(rgb(cx, cy), 0xFFA800u) << "square " << i << " at " << cx << "," << cy;
            EXPECT_EQ(form->ControlAt(cx, cy), marks[i]);
        }
        EXPECT_GE(x - marks[i]->Left, 1);
        EXPECT_LE(x - marks[i]->Left, 4);
        // x + 28 is the first column past the square. The two margins add up to 33 - 28 = 5:
        // Shape2 has 132 - 128 = 4 on the left and 161 - 160 = 1 on the right.
        EXPECT_GE(marks[i]->Left + marks[i]->Width - (x + 28), 1);
        EXPECT_LE(marks[i]->Left + marks[i]->Width - (x + 28), 4);
        // Counts exact matches of the letter's colour, so a pixel of any blended shade adds
        // nothing.
        int letterPixels = 0;
        for (int py = y; py < y + 28; ++py)
            for (int px = x; px < x + 28; ++px)
                letterPixels += rgb(px, py) == 0x010791u;
        EXPECT_GT(letterPixels, 20) << "square " << i << " carries its dark-blue letter";
    }
}

TEST_F(MainForm, HitTestingCoversEveryPixelOfEachMarkAndNothingElse)
{
    // The right and bottom edges are exclusive: Shape1 starts at 40 and is 33 wide, so 72 is its
    // last column and 73 already belongs to the image. Downwards it covers 272 to 304, and 305 is
    // outside.
    struct Case {
        int x, y;
        const TControl* expected;
    } cases[] = {
        {40, 272, form->Shape1},
        {72, 304, form->Shape1},
        {39, 272, form->Image1},
        {73, 272, form->Image1},
        {40, 305, form->Image1},
        {128, 272, form->Shape2},
        {160, 304, form->Shape2},
        {216, 288, form->Shape3},
        {304, 272, form->Shape4},
        {336, 304, form->Shape4},
        {337, 304, form->Image1},
        {200, 40, form->Image1},
        // The hidden media player takes no presses.
        {120, 40, form->Image1},
        // The bottom row shows the window colour: no control lies there.
        {10, 345, nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(form->ControlAt(c.x, c.y), c.expected) << c.x << "," << c.y;
}

TEST(MainFormResource, MissingLayoutIsReportedByClassName)
{
    // A form class whose name has no layout, so the constructor throws from ReadLayout.
    class TMissing : public TForm {
    public:
        TMissing()
            : TForm(nullptr)
        {
            static const FormClass published{"TMissing", {}, {}};
            ReadLayout(published);
        }
    };
    try {
        TMissing missing;
        // Reached only if the constructor returned, which means the missing layout went unnoticed.
        FAIL();
    } catch (const EResNotFound& e) {
        EXPECT_EQ(e.Message().ToUtf8(), "Resource TMissing not found");
        // The text for the user is the exception's message with a full stop added.
        EXPECT_EQ(TApplication::ErrorText(e).ToUtf8(), "Resource TMissing not found.");
    }
}
