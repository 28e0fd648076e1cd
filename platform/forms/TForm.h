#pragma once

#include "forms/FormClass.h"
#include "forms/TControl.h"
#include "layout/ComponentClass.h"

#include <memory>
#include <optional>
#include <vector>

enum TPosition { poDesigned, poDefault, poDefaultPosOnly, poDefaultSizeOnly, poScreenCenter };
enum TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog };
enum TBorderIcon : unsigned { biSystemMenu = 1, biMinimize = 2, biMaximize = 4, biHelp = 8 };
enum TFontStyle : unsigned { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
constexpr int DEFAULT_CHARSET = 1;

struct TFont {
    String Name = "Tahoma";
    int Height = -11;
    TColor Color = clWindowText;
    int Charset = DEFAULT_CHARSET;
    unsigned Style = 0;
};

class FormWindow;

// A top-level window. Its layout is read from the resource named after its class; the
// window itself is created when the form is first shown, so constructing a form needs no
// display. The layout is designed at 96 pixels per inch; when the window is created the
// whole form is scaled as one to the desktop's density (DisplayScale): client size,
// controls and pictures, so that hot spots stay over what the pictures show.
class TForm : public TComponent, private LayoutContext {
public:
    explicit TForm(TComponent* AOwner);
    ~TForm() override;

    void Show();
    void Hide();
    // Closing the application's main form ends the application; other forms just hide.
    void Close();
    bool Visible() const { return visible_; }
    void Invalidate();
    // Sets the caption, on the window too when it is there.
    void SetCaption(const String& caption);
    // A point of the client area in the screen's coordinates, as the window system counts them.
    TPoint ClientToScreen(TPoint point) const;
    // Where the pointer is over the client area; nothing when it is elsewhere.
    std::optional<TPoint> PointerPosition() const;

    const std::vector<TControl*>& Controls() const { return controls_; }
    // The topmost visible control at client coordinates (x, y), or null.
    TControl* ControlAt(int x, int y) const;

    // For the application's event loop.
    std::uint32_t WindowID() const;

    // Device pixels per designed pixel; 1 until the window is created.
    double PixelScale() const { return scale_; }
    // Takes the client size and every control from their designed sizes to the scale.
    void ScaleTo(double scale);

    String Caption;
    int ClientWidth = 300;
    int ClientHeight = 200;
    int Left = 0;
    int Top = 0;
    TColor Color = clBtnFace;
    TFont Font;
    TPosition Position = poDefaultPosOnly;
    TFormBorderStyle BorderStyle = bsSizeable;
    unsigned BorderIcons = biSystemMenu | biMinimize | biMaximize;
    int PixelsPerInch = 96;
    int TextHeight = 13;
    bool OldCreateOrder = false;
    // A key pressed while the window has the keyboard focus; a key held down repeats.
    TKeyEvent OnKeyDown;

    static const ComponentClass& Class();
    // Makes the framework's own controls known to the layout reader; ReadLayout does this
    // first. The layers above register theirs as the program starts.
    static void RegisterClasses();

protected:
    // Reads the layout stored under the form class's name: creates the components, sets
    // their properties and binds the class's fields and handlers.
    void ReadLayout(const FormClass& formClass);

private:
    friend class TControl;
    friend class FormWindow;
    void InsertControl(TControl* control);
    void RemoveControl(TControl* control);

    void CreateWindow();
    // Scales the form to the density its window's screen has now, when that has changed.
    void FollowDensity();
    void Paint();
    void UpdateCursor(int x, int y);
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y);
    void KeyDown(WORD key, TShiftState shift);

    // LayoutContext
    std::string_view LayoutClassName() const override;
    const ComponentClass& LayoutClass() const override { return Class(); }
    TComponent& LayoutComponent() override { return *this; }
    void InsertComponent(TComponent& component) override;
    std::string BindField(std::string_view name, TComponent& component) override;
    TMouseEvent FindMouseHandler(std::string_view name) override;
    TKeyEvent FindKeyHandler(std::string_view name) override;

    const FormClass* formClass_ = nullptr;
    std::vector<TControl*> controls_;
    std::unique_ptr<FormWindow> window_; // null until the window is first created
    bool visible_ = false;
    double scale_ = 1;
    int designedClientWidth_ = 0;
    int designedClientHeight_ = 0;
};
