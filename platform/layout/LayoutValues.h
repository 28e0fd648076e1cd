#pragma once

#include "core/Types.h"
#include "layout/ComponentClass.h"
#include "layout/LayoutTree.h"

#include <initializer_list>
#include <string_view>
#include <utility>

// Conversions from layout values to property types. Each throws EReadError saying what was
// expected; the reader adds the line and the property.
namespace LayoutValues {

int Int(const LayoutValue& value, int min, int max);
bool Bool(const LayoutValue& value);
String Text(const LayoutValue& value);
TColor Color(const LayoutValue& value);
TCursor Cursor(const LayoutValue& value);
[[noreturn]] void Unexpected(const LayoutValue& value, std::string_view expected);

template <class E> E Enum(const LayoutValue& value, std::initializer_list<std::pair<std::string_view, E>> names)
{
    if (value.kind == LayoutValue::Kind::Identifier)
        for (const auto& [name, e] : names)
            if (name == value.identifier)
                return e;
    std::string expected = "one of";
    for (const auto& entry : names) {
        expected += ' ';
        expected += entry.first;
    }
    Unexpected(value, expected);
}

// The root's handler of that name for a mouse or key event; throws when it publishes none.
TMouseEvent MouseHandler(const LayoutValue& value, LayoutContext& context);
TKeyEvent KeyHandler(const LayoutValue& value, LayoutContext& context);

// A set of names, each a bit.
unsigned Set(const LayoutValue& value, std::initializer_list<std::pair<std::string_view, unsigned>> names);

} // namespace LayoutValues

// One entry of a class's property table: `self` is the component as Class, `v` the layout value.
#define PROPERTY(Class, Name, ...)                                                                                     \
    PropertyEntry                                                                                                      \
    {                                                                                                                  \
        Name, [](TComponent& component, const LayoutValue& v, LayoutContext& context) {                                \
            auto& self = static_cast<Class&>(component);                                                               \
            (void)context;                                                                                             \
            __VA_ARGS__;                                                                                               \
        }                                                                                                              \
    }
