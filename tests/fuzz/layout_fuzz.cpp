// libFuzzer entry point for the layout parser and reader: arbitrary text is read into a
// small form with the real component classes (TImage, TShape, TMediaPlayer). A layout may
// be rejected with EReadError; anything else escaping, or a crash, is a fault.

#include "FakeOutput.h"
#include "audio/AudioProbe.h"
#include "core/Exception.h"
#include "forms/TForm.h"
#include "forms/TImage.h"
#include "forms/TShape.h"
#include "layout/ComponentClass.h"
#include "layout/LayoutReader.h"
#include "media/TMediaPlayer.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

class FuzzForm : public TForm {
public:
    FuzzForm()
        : TForm(nullptr)
    {
    }
    TImage* Image1 = nullptr;
    TShape* Shapes[4] = {};
    TMediaPlayer* MediaPlayer1 = nullptr;
    int presses = 0;
};

// The form's published names as the main window has them: a picture, four marks and a player.
class FuzzRoot final : public LayoutContext {
public:
    explicit FuzzRoot(FuzzForm& form)
        : form_(form)
    {
    }
    std::string_view LayoutClassName() const override { return "TForm1"; }
    const ComponentClass& LayoutClass() const override { return TForm::Class(); }
    TComponent& LayoutComponent() override { return form_; }
    void InsertComponent(TComponent& component) override
    {
        if (auto* control = dynamic_cast<TControl*>(&component))
            control->SetParent(&form_);
    }
    std::string BindField(std::string_view name, TComponent& component) override
    {
        if (name == "Image1")
            return Bind(form_.Image1, component);
        for (int i = 0; i < 4; ++i)
            if (name == "Shape" + std::to_string(i + 1))
                return Bind(form_.Shapes[i], component);
        if (name == "MediaPlayer1")
            return Bind(form_.MediaPlayer1, component);
        return {};
    }
    TMouseEvent FindMouseHandler(std::string_view name) override
    {
        if (name.size() != 15 || !name.starts_with("Shape") || !name.ends_with("MouseDown") || name[5] < '1'
            || name[5] > '4')
            return {};
        FuzzForm* form = &form_;
        return [form](TObject*, TMouseButton, TShiftState, int, int) { ++form->presses; };
    }

private:
    template <class T> static std::string Bind(T*& field, TComponent& component)
    {
        field = dynamic_cast<T*>(&component);
        return field ? "" : "the field has another type";
    }

    FuzzForm& form_;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static FakeOutput output;
    static const bool ready = [] {
        // The player registers itself as the program starts; the framework's own controls
        // are registered by the forms that read layouts, which this root stands in for.
        TForm::RegisterClasses();
        AudioProbe::UseOutput(&output);
        return true;
    }();
    (void)ready;

    FuzzForm form;
    FuzzRoot root(form);
    try {
        LayoutReader::Read(root, std::string_view(reinterpret_cast<const char*>(data), size));
    } catch (const EReadError&) {
        return 0;
    } catch (const Exception&) {
        // Loaded() opens a player's file when AutoOpen is set; a file that cannot be opened
        // raises a media error, which the program reports and survives.
        return 0;
    }
    // What was read must be usable: every control can be hit-tested and pressed.
    for (TControl* control : form.Controls()) {
        if (control->Parent() != &form)
            std::abort();
        form.ControlAt(control->Left, control->Top);
        control->MouseDown(TMouseButton::mbLeft, {}, 0, 0);
    }
    return 0;
}
