/*
 * Describes a form class as a table of names paired with small functions, so that code knowing
 * only TForm can fill its fields and connect its events by name. The macros at the end write the
 * entries, turning each member's identifier into both the text to look up and the typed access to
 * it. Each generated function casts the TForm it receives to the form class without a check, so a
 * table may be used only with forms of its own class.
 */
#pragma once

#include "core/TComponent.h"
#include "core/Types.h"

#include <string_view>
#include <vector>

class TForm;

// What a form class publishes to its layout: its name, the fields that receive the
// components named in the layout, and the handlers the layout may bind to events.
struct FormClass {
    // The entry made by PUBLISHED_FIELD tests the component with dynamic_cast: a null or a
    // component of another type gives false and leaves the form's field as it was.
    struct Field {
        // The names are views that own no text; the macros point them at string literals, which
        // last for the whole run.
        std::string_view name;
        // PUBLISHED_FIELD puts the form class and the field here, such as "TForm1.Image1", not the
        // component's type.
        std::string_view typeName;
        // Stores the component; false when it is not of the field's type.
        bool (*assign)(TForm& form, TComponent* component);
    };
    struct MouseHandler {
        std::string_view name;
        // Gives a callable tied to this one form. The macro's version keeps the form's address, so
        // it must not be called after the form is gone.
        TMouseEvent (*bind)(TForm& form);
    };
    struct KeyHandler {
        std::string_view name;
        TKeyEvent (*bind)(TForm& form);
    };

    std::string_view name;
    std::vector<Field> fields;
    std::vector<MouseHandler> mouseHandlers;
    // Empty by default, so a table without key handlers can end after mouseHandlers.
    std::vector<KeyHandler> keyHandlers = {};
};

// Entries for a form class's table, written once per field and handler:
//   PUBLISHED_FIELD(TForm1, Image1), PUBLISHED_MOUSE_HANDLER(TForm1, Shape1MouseDown),
//   PUBLISHED_KEY_HANDLER(TForm1, FormKeyDown)
#define PUBLISHED_FIELD(FormType, Name)                                                                                \
    FormClass::Field                                                                                                   \
    {                                                                                                                  \
#Name, #FormType "." #Name, [](TForm& form, TComponent* component) {                                   \
            auto* typed = dynamic_cast<decltype(FormType::Name)>(component);                                   \
            if (typed)                                                                                        \
                static_cast<FormType&>(form).Name = typed;                                                    \
            return typed != nullptr;                                                                          \
        }               \
    }

// FormType must be a complete type where this is used, as the cast and the member call need its
// definition.
#define PUBLISHED_MOUSE_HANDLER(FormType, Name)                                                                        \
    FormClass::MouseHandler                                                                                            \
    {                                                                                                                  \
#Name, [](TForm& form) -> TMouseEvent {                                                               \
            auto* self = &static_cast<FormType&>(form);                                                       \
            return [self](TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y) {             \
                self->Name(Sender, Button, Shift, X, Y);                                                      \
            };                                                                                                \
        }                \
    }

// Key is passed on by reference, so a change the handler makes to it reaches whoever raised the
// event.
#define PUBLISHED_KEY_HANDLER(FormType, Name)                                                                          \
    FormClass::KeyHandler                                                                                              \
    {                                                                                                                  \
#Name, [](TForm& form) -> TKeyEvent {                                                                 \
            auto* self = &static_cast<FormType&>(form);                                                       \
            return [self](TObject* Sender, WORD& Key, TShiftState Shift) { self->Name(Sender, Key, Shift); };  \
        }                \
    }
