/*
 * Turns a stored layout into a live window and routes the window system's events to the form's
 * controls and handlers. ReadLayout fills the form, which serves as the reader's context for
 * adding components and looking up fields and handlers. Show then creates the window, scales the
 * form to the screen's density and paints it. Events enter through FormWindow::HandleEvent, which
 * converts mouse positions to pixels and SDL keys to virtual keys before calling the form. The
 * order of controls_ decides both painting and hit testing, and window_ stays null until the first
 * Show.
 */
#include "forms/TForm.h"

#include "core/Exception.h"
#include "core/Resources.h"
#include "core/Scaling.h"
#include "forms/DisplayScale.h"
#include "forms/FormWindow.h"
#include "forms/TApplication.h"
#include "forms/TImage.h"
#include "forms/TShape.h"
#include "forms/WindowTitle.h"
#include "graphics/TCanvas.h"
#include "layout/LayoutReader.h"
#include "layout/LayoutValues.h"

#include <SDL.h>

#include <algorithm>

TForm::TForm(TComponent* AOwner)
    : TComponent(AOwner)
{
}

TForm::~TForm()
{
    // Controls unregister from this form as they go, so they must go while it is whole;
    // a window on its way out is not painted again.
    visible_ = false;
    DestroyComponents();
    if (Application)
        Application->FormDestroyed(this);
}

void TForm::RegisterClasses()
{
    // A static's initializer runs once, so the classes are registered on the first call, however
    // many forms read a layout.
    static const bool registered = [] {
        for (const ComponentClass* cls : {&TImage::Class(), &TShape::Class()})
            ClassRegistry::Register(*cls);
        return true;
    }();
    (void)registered;
}

void TForm::ReadLayout(const FormClass& formClass)
{
    RegisterClasses();
    // Set before reading starts, because the reader's calls back to BindField and the handler
    // lookups search this class's tables; without it they find nothing.
    formClass_ = &formClass;
    const std::span<const std::uint8_t> layout = FindResource(formClass.name);
    LayoutReader::Read(*this, std::string_view(reinterpret_cast<const char*>(layout.data()), layout.size()));
}

std::string_view TForm::LayoutClassName() const
{
    return formClass_ ? formClass_->name : Class().name;
}

// Components that are not controls stay owned but get no place on the form. Controls join in the
// order they are inserted here, which becomes their stacking order.
void TForm::InsertComponent(TComponent& component)
{
    if (auto* control = dynamic_cast<TControl*>(&component))
        control->SetParent(this);
}

// Gives the text of an error, or an empty string when all is well. A component whose name matches
// no field is no error; only a matching field that refuses the component is.
std::string TForm::BindField(std::string_view name, TComponent& component)
{
    if (!formClass_)
        return {};
    for (const FormClass::Field& field : formClass_->fields) {
        if (field.name == name) {
            if (!field.assign(*this, &component))
                return std::string(name) + " does not fit the field " + std::string(field.typeName);
            return {};
        }
    }
    return {};
}

// An empty event means that the form class has no mouse handler of this name.
TMouseEvent TForm::FindMouseHandler(std::string_view name)
{
    if (formClass_)
        for (const FormClass::MouseHandler& handler : formClass_->mouseHandlers)
            if (handler.name == name)
                return handler.bind(*this);
    return {};
}

TKeyEvent TForm::FindKeyHandler(std::string_view name)
{
    if (formClass_)
        for (const FormClass::KeyHandler& handler : formClass_->keyHandlers)
            if (handler.name == name)
                return handler.bind(*this);
    return {};
}

// A new control goes last in the list, so it is painted over the earlier ones and is the first to
// be offered a press.
void TForm::InsertControl(TControl* control)
{
    controls_.push_back(control);
    Invalidate();
}

void TForm::RemoveControl(TControl* control)
{
    // The control leaves the list before the repaint. When this is called from its destructor, the
    // derived part is already gone, and painting it would no longer reach its own Paint.
    controls_.erase(std::remove(controls_.begin(), controls_.end(), control), controls_.end());
    Invalidate();
}

TControl* TForm::ControlAt(int x, int y) const
{
    // Walks against the painting order: where two controls cover the same point, the one added
    // later is on top and wins.
    for (auto it = controls_.rbegin(); it != controls_.rend(); ++it)
        if ((*it)->Contains(x, y))
            return *it;
    return nullptr;
}

std::uint32_t TForm::WindowID() const
{
    // SDL gives no window the ID 0, so a form without a window matches no event.
    return window_ ? SDL_GetWindowID(window_->window.get()) : 0;
}

// Creates the window once, hidden, so that it can be scaled before anyone sees it. Later calls
// return at once, and hiding the form keeps the window.
void TForm::CreateWindow()
{
    if (window_)
        return;
    TApplication::InitializeVideo();
    Uint32 flags = SDL_WINDOW_HIDDEN;
    if (BorderStyle == bsSizeable)
        flags |= SDL_WINDOW_RESIZABLE;
    if (BorderStyle == bsNone)
        flags |= SDL_WINDOW_BORDERLESS;
    // Designed positions are used only where the form asks for them; otherwise the window
    // manager places the window.
    const bool designed = Position == poDesigned || Position == poDefaultSizeOnly;
    const int x = designed ? Left : (Position == poScreenCenter ? SDL_WINDOWPOS_CENTERED : SDL_WINDOWPOS_UNDEFINED);
    const int y = designed ? Top : (Position == poScreenCenter ? SDL_WINDOWPOS_CENTERED : SDL_WINDOWPOS_UNDEFINED);
    // High-density drawing lets a native Wayland window report its output's scale; X11
    // ignores the flag.
    flags |= SDL_WINDOW_ALLOW_HIGHDPI;
    SdlWindow window(SDL_CreateWindow(Caption.ToUtf8().c_str(), x, y, ClientWidth, ClientHeight, flags));
    if (!window)
        ThrowSdlError("Cannot create the window");
    // Assigned only once SDL has made the window: a failed creation leaves window_ null, so a
    // later Show tries again.
    window_ = std::make_unique<FormWindow>();
    window_->window = std::move(window);
    DisplayScale::WatchChanges(window_->window.get());
    FollowDensity();
}

// Works with two ratios: scale takes designed sizes to pixels, and pixelsPerPoint takes the window
// system's units to pixels. A designed width of 300 at scale 2 becomes 600 pixels; with 2 pixels
// per point the window is then asked to be 300 units wide, with 1 pixel per point 600.
void TForm::FollowDensity()
{
    const DisplayScale::Density density = DisplayScale::ForWindow(window_->window.get());
    // Every move of the window leads here, so without this check dragging it would resize and
    // repaint the form at each step.
    if (density.scale == scale_ && density.pixelsPerPoint == window_->pixelsPerPoint)
        return;
    window_->pixelsPerPoint = density.pixelsPerPoint;
    ScaleTo(density.scale);
    // The window resizes around its picture, in the window system's units.
    SDL_SetWindowSize(window_->window.get(), Scaling::Edge(ClientWidth, 1 / density.pixelsPerPoint),
                      Scaling::Edge(ClientHeight, 1 / density.pixelsPerPoint));
}

void TForm::ScaleTo(double scale)
{
    // Zero marks the designed size as not yet taken; a layout cannot give it, since its sizes
    // start at 1. Scaling always starts from the designed size: 300 taken to 1.5 gives 450, and
    // then to 2 gives 600, not 900.
    if (designedClientWidth_ == 0) {
        designedClientWidth_ = ClientWidth;
        designedClientHeight_ = ClientHeight;
    }
    ClientWidth = Scaling::Edge(designedClientWidth_, scale);
    ClientHeight = Scaling::Edge(designedClientHeight_, scale);
    for (TControl* control : controls_)
        control->ScaleTo(scale);
    // Set before the repaint, since images choose their picture by PixelScale.
    scale_ = scale;
    Invalidate();
}

void TForm::Show()
{
    CreateWindow();
    // Caption is a public field and may have been assigned directly since the window was created,
    // so the title is set at each showing.
    SetWindowTitle(window_->window.get(), Caption);
    SDL_ShowWindow(window_->window.get());
    // Becomes true only after the window exists. Invalidate relies on this, as Paint uses window_
    // without checking it.
    visible_ = true;
    Paint();
}

void TForm::SetCaption(const String& caption)
{
    Caption = caption;
    if (window_)
        SetWindowTitle(window_->window.get(), Caption);
}

// Before the window exists the point comes back unchanged. Otherwise pixels are first taken to the
// window system's units: with the window at (300, 200) and 2 pixels per point, (100, 50) becomes
// (350, 225).
TPoint TForm::ClientToScreen(TPoint point) const
{
    if (!window_)
        return point;
    int x = 0, y = 0;
    SDL_GetWindowPosition(window_->window.get(), &x, &y);
    const double points = 1 / window_->pixelsPerPoint;
    return {x + Scaling::Edge(point.X, points), y + Scaling::Edge(point.Y, points)};
}

std::optional<TPoint> TForm::PointerPosition() const
{
    // SDL reports the mouse relative to the window that has the mouse focus, so the position means
    // nothing for this form while another has it.
    if (!window_ || SDL_GetMouseFocus() != window_->window.get())
        return std::nullopt;
    int x = 0, y = 0;
    SDL_GetMouseState(&x, &y);
    return TPoint{window_->ToPixels(x), window_->ToPixels(y)};
}

void TForm::Hide()
{
    if (window_)
        SDL_HideWindow(window_->window.get());
    visible_ = false;
}

void TForm::Close()
{
    // Terminate only sets a flag; the main form is neither hidden nor destroyed here.
    if (Application && Application->MainForm() == this)
        Application->Terminate();
    else
        Hide();
}

// Paints at once instead of queueing a request. Assigning a control's public fields does not come
// through here, so the caller has to invalidate the form for such a change to show.
void TForm::Invalidate()
{
    if (visible_)
        Paint();
}

// Redraws the whole client area, with later controls over earlier ones. The window must exist.
void TForm::Paint()
{
    // Fetched for each painting, because a resize makes SDL's earlier window surface invalid.
    SDL_Surface* surface = SDL_GetWindowSurface(window_->window.get());
    if (!surface)
        ThrowSdlError("Cannot draw the window");
    TCanvas canvas(surface);
    canvas.FillRect(0, 0, surface->w, surface->h, Color);
    for (TControl* control : controls_) {
        if (!control->Visible)
            continue;
        // Controls draw with (0, 0) as their own top-left corner, so the viewport moves with each
        // of them.
        canvas.SetViewport(control->Left, control->Top, control->Width, control->Height);
        control->Paint(canvas);
    }
    // Until this call the drawing is only in the surface; the finished picture reaches the screen
    // in one step.
    SDL_UpdateWindowSurface(window_->window.get());
}

void TForm::UpdateCursor(int x, int y)
{
    // A form that has never been shown has no window to show a cursor over.
    if (!window_)
        return;
    const TControl* control = ControlAt(x, y);
    SDL_Cursor* wanted = SDL_GetDefaultCursor();
    if (control && control->Cursor == crHandPoint) {
        // Created at the first need and kept with the window. If the system has no such cursor,
        // the default one stays in use.
        if (!window_->handCursor)
            window_->handCursor.reset(SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_HAND));
        if (window_->handCursor)
            wanted = window_->handCursor.get();
    }
    // Mouse motion calls this constantly, so SDL is asked only when the cursor differs from the
    // one last set.
    if (wanted != window_->shownCursor) {
        SDL_SetCursor(wanted);
        window_->shownCursor = wanted;
    }
}

void TForm::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    // Done before the press is delivered, since a handler may change or destroy controls.
    UpdateCursor(x, y);
    // The control gets the position relative to itself: a press at (120, 80) on a control at (100,
    // 50) arrives as (20, 30).
    if (TControl* control = ControlAt(x, y))
        control->MouseDown(button, shift, x - control->Left, y - control->Top);
}

void TForm::KeyDown(WORD key, TShiftState shift)
{
    // The handler may close the form, so a copy of it is called.
    if (TKeyEvent handler = OnKeyDown)
        handler(this, key, shift);
}

namespace {

// The virtual-key code of an SDL key: letters and digits by the key's own character in the
// keyboard's layout, whatever the shift state.
WORD VirtualKey(SDL_Keycode key)
{
    // Virtual-key codes for letters are the upper-case characters, while SDL's are the lower-case
    // ones; SDLK_c therefore becomes 'C'.
    if (key >= SDLK_a && key <= SDLK_z)
        return static_cast<WORD>('A' + (key - SDLK_a));
    if (key >= SDLK_0 && key <= SDLK_9)
        return static_cast<WORD>('0' + (key - SDLK_0));
    // SDL numbers the keypad digits from 1 to 9 with 0 after them, so SDLK_KP_3 gives VK_NUMPAD0 +
    // 3 and the zero key needs its own case below.
    if (key >= SDLK_KP_1 && key <= SDLK_KP_9)
        return static_cast<WORD>(VK_NUMPAD0 + 1 + (key - SDLK_KP_1));
    if (key >= SDLK_F1 && key <= SDLK_F12)
        return static_cast<WORD>(VK_F1 + (key - SDLK_F1));
    switch (key) {
    case SDLK_KP_0:
        return VK_NUMPAD0;
    case SDLK_BACKSPACE:
        return VK_BACK;
    case SDLK_TAB:
        return VK_TAB;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        return VK_RETURN;
    case SDLK_ESCAPE:
        return VK_ESCAPE;
    case SDLK_SPACE:
        return VK_SPACE;
    case SDLK_PAGEUP:
        return VK_PRIOR;
    case SDLK_PAGEDOWN:
        return VK_NEXT;
    case SDLK_END:
        return VK_END;
    case SDLK_HOME:
        return VK_HOME;
    case SDLK_LEFT:
        return VK_LEFT;
    case SDLK_UP:
        return VK_UP;
    case SDLK_RIGHT:
        return VK_RIGHT;
    case SDLK_DOWN:
        return VK_DOWN;
    case SDLK_APPLICATION:
    case SDLK_MENU:
        return VK_APPS;
    default:
        // Zero stands for a key without a virtual-key code; HandleEvent drops it.
        return 0;
    }
}

// The KMOD masks cover the left and right keys alike, so either one sets the flag.
TShiftState ModifierState(Uint16 mods)
{
    TShiftState shift;
    if (mods & KMOD_SHIFT)
        shift << ssShift;
    if (mods & KMOD_CTRL)
        shift << ssCtrl;
    if (mods & KMOD_ALT)
        shift << ssAlt;
    return shift;
}

} // namespace

// Null until the form is first shown, so callers must allow for a form without a window.
SDL_Window* FormWindow::Handle(const TForm& form)
{
    return form.window_ ? form.window_->window.get() : nullptr;
}

double FormWindow::PixelsPerPoint(const TForm& form)
{
    return form.window_ ? form.window_->pixelsPerPoint : 1;
}

void FormWindow::RestoreCursor(TForm& form)
{
    if (!form.window_)
        return;
    // Forgetting the cursor makes the next UpdateCursor set it even when the form wants the same
    // one as before.
    form.window_->shownCursor = nullptr;
    // Where the pointer is elsewhere, the form's cursor is set when it comes back.
    int x = 0, y = 0;
    if (SDL_GetMouseFocus() == form.window_->window.get()) {
        SDL_GetMouseState(&x, &y);
        form.UpdateCursor(x, y);
    }
}

// Applies one SDL event to the form it is meant for; event types without a case are ignored.
void FormWindow::HandleEvent(TForm& form, const SDL_Event& event)
{
    switch (event.type) {
    case SDL_WINDOWEVENT:
        switch (event.window.event) {
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            // Size changes also come while the form is hidden, as FollowDensity resizes the window
            // before Show makes it visible.
            if (form.visible_)
                form.Paint();
            break;
        // A window moved to a screen of another density (or a native Wayland window that has
        // just learnt its output's scale, or a Windows window whose monitor's scale changed:
        // DisplayScale::WatchChanges) is scaled again. Windows gives a window its new density
        // (WM_DPICHANGED) when most of it is on the other screen, not always when SDL sees its
        // centre change screens; SDL answers by keeping the client size in pixels and moving
        // the window, so the move is also a moment to look again.
        case SDL_WINDOWEVENT_DISPLAY_CHANGED:
        case SDL_WINDOWEVENT_MOVED:
            if (form.window_)
                form.FollowDensity();
            break;
        case SDL_WINDOWEVENT_LEAVE:
            // Outside the window the cursor may be changed by others, so it has to be set afresh
            // when the pointer returns.
            if (form.window_)
                form.window_->shownCursor = nullptr;
            break;
        case SDL_WINDOWEVENT_CLOSE:
            form.Close();
            break;
        }
        break;
    case SDL_MOUSEMOTION:
        // SDL gives positions in the window system's units, while controls are placed in pixels.
        form.UpdateCursor(form.window_->ToPixels(event.motion.x), form.window_->ToPixels(event.motion.y));
        break;
    case SDL_MOUSEBUTTONDOWN: {
        const SDL_MouseButtonEvent& press = event.button;
        TMouseButton button;
        TShiftState shift;
        switch (press.button) {
        case SDL_BUTTON_LEFT:
            button = mbLeft;
            shift << ssLeft;
            break;
        case SDL_BUTTON_RIGHT:
            button = mbRight;
            shift << ssRight;
            break;
        case SDL_BUTTON_MIDDLE:
            button = mbMiddle;
            shift << ssMiddle;
            break;
        default:
            // Other buttons, such as side buttons, deliver no press at all.
            return;
        }
        // A mouse event carries no modifier keys, so their present state is read and joined to the
        // flag of the pressed button.
        shift.bits |= ModifierState(static_cast<Uint16>(SDL_GetModState())).bits;
        // SDL counts on through quick successive clicks, so the third of a triple click is marked
        // double too.
        if (press.clicks >= 2)
            shift << ssDouble;
        form.MouseDown(button, shift, form.window_->ToPixels(press.x), form.window_->ToPixels(press.y));
        break;
    }
    case SDL_KEYDOWN:
        // The modifiers come from the event itself, so they are those held when the key went down,
        // even if it is handled later.
        if (const WORD key = VirtualKey(event.key.keysym.sym))
            form.KeyDown(key, ModifierState(event.key.keysym.mod));
        break;
    }
}

using namespace LayoutValues;

namespace {

// Each row ties a layout name to the assignment that converts and stores its value; dotted names
// reach into the Font member. The minimum of 1 for the client size keeps 0 free as ScaleTo's mark
// for a size not yet taken.
const PropertyEntry kFormProperties[] = {
    PROPERTY(TForm, "Caption", self.Caption = Text(v)),
    PROPERTY(TForm, "Left", self.Left = Int(v, -TControl::kMaxCoordinate, TControl::kMaxCoordinate)),
    PROPERTY(TForm, "Top", self.Top = Int(v, -TControl::kMaxCoordinate, TControl::kMaxCoordinate)),
    PROPERTY(TForm, "ClientWidth", self.ClientWidth = Int(v, 1, TControl::kMaxCoordinate)),
    PROPERTY(TForm, "ClientHeight", self.ClientHeight = Int(v, 1, TControl::kMaxCoordinate)),
    PROPERTY(TForm, "Color", self.Color = Color(v)),
    PROPERTY(TForm, "Font.Charset", self.Font.Charset = Enum<int>(v, {{"DEFAULT_CHARSET", DEFAULT_CHARSET}})),
    PROPERTY(TForm, "Font.Color", self.Font.Color = Color(v)),
    PROPERTY(TForm, "Font.Height", self.Font.Height = Int(v, -1000, 1000)),
    PROPERTY(TForm, "Font.Name", self.Font.Name = Text(v)),
    PROPERTY(
        TForm, "Font.Style",
        self.Font.Style = Set(
            v,
            {{"fsBold", fsBold}, {"fsItalic", fsItalic}, {"fsUnderline", fsUnderline}, {"fsStrikeOut", fsStrikeOut}})),
    PROPERTY(TForm, "OldCreateOrder", self.OldCreateOrder = Bool(v)),
    PROPERTY(TForm, "Position",
             self.Position = Enum<TPosition>(v,
                                             {{"poDesigned", poDesigned},
                                              {"poDefault", poDefault},
                                              {"poDefaultPosOnly", poDefaultPosOnly},
                                              {"poDefaultSizeOnly", poDefaultSizeOnly},
                                              {"poScreenCenter", poScreenCenter}})),
    PROPERTY(TForm, "BorderStyle",
             self.BorderStyle = Enum<TFormBorderStyle>(
                 v, {{"bsNone", bsNone}, {"bsSingle", bsSingle}, {"bsSizeable", bsSizeable}, {"bsDialog", bsDialog}})),
    PROPERTY(TForm, "BorderIcons",
             self.BorderIcons = Set(v,
                                    {{"biSystemMenu", biSystemMenu},
                                     {"biMinimize", biMinimize},
                                     {"biMaximize", biMaximize},
                                     {"biHelp", biHelp}})),
    PROPERTY(TForm, "PixelsPerInch", self.PixelsPerInch = Int(v, 1, 10000)),
    PROPERTY(TForm, "TextHeight", self.TextHeight = Int(v, 1, 10000)),
    PROPERTY(TForm, "OnKeyDown", self.OnKeyDown = KeyHandler(v, context)),
};
// There is no creator function, unlike TImage's entry: the form already exists when its layout is
// read into it.
const ComponentClass kFormClass{"TForm", nullptr, kFormProperties, nullptr};

} // namespace

const ComponentClass& TForm::Class()
{
    return kFormClass;
}
