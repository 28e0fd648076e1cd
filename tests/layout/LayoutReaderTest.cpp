/*
 * Reads layout text into live components through LayoutReader and checks the result or the exact
 * error. Knob and Label are created from registered class tables, whose entries convert each value
 * and store it in the component. Panel is both the root component and the context that the reader
 * asks to bind fields and find handlers. Panel's constructor registers the two child classes, so a
 * Panel has to exist before Read is called. Errors thrown by a property entry come out with the
 * line, component and property put in front.
 */
#include "core/Exception.h"
#include "layout/LayoutReader.h"
#include "layout/LayoutValues.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// A small component vocabulary, independent of the real controls.
class Knob : public TComponent {
public:
    using TComponent::TComponent;
    void Loaded() override
    {
        // Counts the calls and keeps the size seen at that moment, so a test can tell that Loaded
        // ran once and after Size was set.
        ++loads;
        sizeWhenLoaded = Size;
    }
    int Size = 0;
    bool Lit = false;
    TMouseEvent OnPress;
    int loads = 0;
    // Lies outside the 0 to 100 that Size accepts from a layout, so it cannot be mistaken for a
    // size that was read.
    int sizeWhenLoaded = -1;
};

class Label : public TComponent {
public:
    using TComponent::TComponent;
    String Text;
};

// Each entry pairs a property name with a function that converts the value and stores it. The
// static_cast is unchecked, so this table may be used only with the class whose factory creates a
// Knob.
const PropertyEntry kKnobProperties[] = {
    {"Size",
     [](TComponent& c, const LayoutValue& v, LayoutContext&) {
         // Both bounds are allowed; 101 is refused with a message that names the range.
         static_cast<Knob&>(c).Size = LayoutValues::Int(v, 0, 100);
     }},
    {"Lit",
     [](TComponent& c, const LayoutValue& v, LayoutContext&) { static_cast<Knob&>(c).Lit = LayoutValues::Bool(v); }},
    {"OnPress",
     [](TComponent& c, const LayoutValue& v, LayoutContext& context) {
         // An unknown name gives an empty function, which is turned into an error here; otherwise
         // the layout would load and the press would do nothing.
         static_cast<Knob&>(c).OnPress = context.FindMouseHandler(v.identifier);
         if (!static_cast<Knob&>(c).OnPress)
             throw EReadError(String("no handler " + v.identifier));
     }},
};
// The factory passes the owner to the constructor and returns a plain pointer; the owner is what
// later frees the component.
const ComponentClass kKnobClass{"TKnob", [](TComponent* owner) -> TComponent* { return new Knob(owner); },
                                kKnobProperties};

const PropertyEntry kLabelProperties[] = {
    {"Text",
     [](TComponent& c, const LayoutValue& v, LayoutContext&) { static_cast<Label&>(c).Text = LayoutValues::Text(v); }},
};
const ComponentClass kLabelClass{"TLabel", [](TComponent* owner) -> TComponent* { return new Label(owner); },
                                 kLabelProperties};

// The title is only checked to be text and then dropped, as Panel has no member for it.
const PropertyEntry kPanelProperties[] = {
    {"Title", [](TComponent&, const LayoutValue& v, LayoutContext&) { LayoutValues::Text(v); }},
};
// Has no factory and is not registered: the root is made by the caller, and a TPanel nested in a
// layout is reported as an unknown class.
const ComponentClass kPanelClass{"TPanel", nullptr, kPanelProperties};

// The root: publishes a field Knob1 of type Knob and one handler.
class Panel : public TComponent, public LayoutContext {
public:
    // Runs for each Panel, so the same two classes are registered again and again within one test
    // run.
    Panel()
        : TComponent(nullptr)
    {
        ClassRegistry::Register(kKnobClass);
        ClassRegistry::Register(kLabelClass);
    }
    std::string_view LayoutClassName() const override { return "TPanel1"; }
    const ComponentClass& LayoutClass() const override { return kPanelClass; }
    TComponent& LayoutComponent() override { return *this; }
    void InsertComponent(TComponent& c) override { inserted.push_back(c.Name.ToUtf8()); }
    // An empty result means no objection, either because there is no such field or because it was
    // bound. Other text becomes the error message, with the line added by the reader.
    std::string BindField(std::string_view name, TComponent& c) override
    {
        if (name != "Knob1")
            return {};
        // The cast gives null for a component of another class, so a TLabel named Knob1 is refused
        // instead of being stored under the wrong type.
        Knob1 = dynamic_cast<Knob*>(&c);
        return Knob1 ? "" : "Knob1 does not fit the field TPanel1.Knob1";
    }
    TMouseEvent FindMouseHandler(std::string_view name) override
    {
        if (name != "Knob1Press")
            return {};
        // The handler keeps a pointer to this panel, so it must not be called after the panel is
        // gone.
        return [this](TObject*, TMouseButton, TShiftState, int, int) { ++presses; };
    }

    Knob* Knob1 = nullptr;
    std::vector<std::string> inserted;
    int presses = 0;
};

} // namespace

TEST(LayoutReader, CreatesComponentsSetsPropertiesAndBindsFieldsAndHandlers)
{
    Panel panel;
    LayoutReader::Read(panel, R"(object Panel1: TPanel1
  Title = 'Tuner'
  object Knob1: TKnob
    Size = 33
    Lit = True
    OnPress = Knob1Press
  end
  object Label1: TLabel
    Text = 'A'
  end
end
)");
    EXPECT_EQ(panel.Name, String("Panel1"));
    ASSERT_EQ(panel.ComponentCount(), 2);
    EXPECT_EQ(panel.inserted, (std::vector<std::string>{"Knob1", "Label1"}));
    ASSERT_NE(panel.Knob1, nullptr);
    // The bound field and the owner's list must refer to the same object, not to two knobs.
    EXPECT_EQ(panel.Knob1, panel.Components(0));
    EXPECT_EQ(panel.Knob1->Size, 33);
    EXPECT_TRUE(panel.Knob1->Lit);
    EXPECT_EQ(panel.Knob1->loads, 1);
    EXPECT_EQ(panel.Knob1->sizeWhenLoaded, 33) << "Loaded comes after the properties";
    // Calls through the stored event, which shows that the name in the layout led to the panel's
    // own handler.
    panel.Knob1->OnPress(panel.Knob1, mbLeft, {}, 0, 0);
    EXPECT_EQ(panel.presses, 1);
    EXPECT_EQ(static_cast<Label*>(panel.Components(1))->Text, String("A"));
}

TEST(LayoutReader, BadDescriptionsNameTheLineAndTheThing)
{
    struct Case {
        const char* body;
        const char* message;
    } cases[] = {
        {"object Knob1: TDial\n  end\n", "Line 2: unknown class TDial"},
        {"object Knob1: TKnob\n    Colour = 3\n  end\n", "Line 3: TKnob has no property Colour"},
        {"object Knob1: TKnob\n    Size = 'big'\n  end\n",
         "Line 3: bad value for Knob1.Size: expected an integer, found 'big'"},
        {"object Knob1: TKnob\n    Size = 101\n  end\n",
         "Line 3: bad value for Knob1.Size: expected an integer from 0 to 100, found 101"},
        {"object Knob1: TKnob\n    Lit = Yes\n  end\n",
         "Line 3: bad value for Knob1.Lit: expected one of False True, found Yes"},
        {"object Knob1: TKnob\n    OnPress = Knob9Press\n  end\n",
         "Line 3: bad value for Knob1.OnPress: no handler Knob9Press"},
        {"object Knob1: TLabel\n  end\n", "Line 2: Knob1 does not fit the field TPanel1.Knob1"},
        {"object Label1: TLabel\n  end\n  object Label1: TLabel\n  end\n",
         "Line 4: a component named Label1 already exists"},
        {"object Label1: TLabel\n    object Inner: TLabel\n    end\n  end\n",
         "Line 3: Label1 cannot contain other components"},
        {"object Panel2: TPanel\n  end\n", "Line 2: unknown class TPanel"},
    };
    for (const Case& c : cases) {
        // A new root for each case keeps components left by one failed read from causing duplicate
        // names in the next.
        Panel panel;
        const std::string text = std::string("object Panel1: TPanel1\n  ") + c.body + "end\n";
        try {
            LayoutReader::Read(panel, text);
            ADD_FAILURE() << "accepted: " << text;
        } catch (const EReadError& e) {
            EXPECT_EQ(e.Message().ToUtf8(), c.message) << text;
        }
        // Whatever was created before the error belongs to the root and goes with it.
    }
}

TEST(LayoutReader, RejectsALayoutOfAnotherClass)
{
    Panel panel;
    try {
        LayoutReader::Read(panel, "object Form1: TForm1\nend\n");
        FAIL();
    } catch (const EReadError& e) {
        // The layout's class is compared with LayoutClassName, TPanel1, and not with the name in
        // kPanelClass, TPanel.
        EXPECT_EQ(e.Message().ToUtf8(), "Line 1: the layout describes TForm1, not TPanel1");
    }
}
