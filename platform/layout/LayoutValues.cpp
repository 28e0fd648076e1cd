/*
 * Checks the kind of a parsed value and converts it to the type a property setter needs. Bool,
 * Color and Cursor go through the Enum template, which compares names exactly and lists the
 * accepted ones when none fits. Event handlers are looked up by name in the layout's root, through
 * the context.
 */
#include "layout/LayoutValues.h"

#include "core/Exception.h"

namespace LayoutValues {

void Unexpected(const LayoutValue& value, std::string_view expected)
{
    throw EReadError(String("expected " + std::string(expected) + ", found " + value.Describe()));
}

int Int(const LayoutValue& value, int min, int max)
{
    if (value.kind != LayoutValue::Kind::Integer)
        Unexpected(value, "an integer");
    // Both ends are allowed. The test runs on the 64-bit value before the cast, so 4294967297 is
    // refused instead of being narrowed to 1.
    if (value.integer < min || value.integer > max)
        Unexpected(value, "an integer from " + std::to_string(min) + " to " + std::to_string(max));
    return static_cast<int>(value.integer);
}

bool Bool(const LayoutValue& value)
{
    return Enum<bool>(value, {{"False", false}, {"True", true}});
}

String Text(const LayoutValue& value)
{
    if (value.kind != LayoutValue::Kind::Text)
        Unexpected(value, "a quoted text");
    return value.text;
}

TColor Color(const LayoutValue& value)
{
    // A colour may be a number or a name. As a number, 16777215 is the highest accepted and
    // 16777216 throws; the other kinds fall through to Enum, which rejects them.
    if (value.kind == LayoutValue::Kind::Integer) {
        if (value.integer < 0 || value.integer > 0xFFFFFF)
            Unexpected(value, "a colour from 0 to $FFFFFF");
        return static_cast<TColor>(value.integer);
    }
    return Enum<TColor>(value,
                        {{"clBtnFace", clBtnFace},
                         {"clWindow", clWindow},
                         {"clWindowText", clWindowText},
                         {"clBlack", clBlack},
                         {"clWhite", clWhite}});
}

TCursor Cursor(const LayoutValue& value)
{
    return Enum<TCursor>(value, {{"crDefault", crDefault}, {"crArrow", crArrow}, {"crHandPoint", crHandPoint}});
}

unsigned Set(const LayoutValue& value, std::initializer_list<std::pair<std::string_view, unsigned>> names)
{
    if (value.kind != LayoutValue::Kind::Set)
        Unexpected(value, "a set in [ ]");
    // Bits are OR-ed together, so order and repeats make no difference: members with bits 1 and 4
    // give 5, and an empty set gives 0.
    unsigned bits = 0;
    for (const std::string& member : value.members) {
        bool known = false;
        for (const auto& [name, bit] : names) {
            if (name == member) {
                bits |= bit;
                known = true;
            }
        }
        if (!known)
            throw EReadError(String("unknown set member " + member));
    }
    return bits;
}

namespace {

// Shared end of both handler lookups: an empty event means the root has no such name. Callers
// check the kind first, because the message quotes the identifier.
template <class Event> Event Handler(const LayoutValue& value, LayoutContext& context, Event found)
{
    if (!found)
        throw EReadError(String(std::string(context.LayoutClassName()) + " has no handler " + value.identifier));
    return found;
}

} // namespace

TMouseEvent MouseHandler(const LayoutValue& value, LayoutContext& context)
{
    if (value.kind != LayoutValue::Kind::Identifier)
        Unexpected(value, "a handler name");
    return Handler(value, context, context.FindMouseHandler(value.identifier));
}

TKeyEvent KeyHandler(const LayoutValue& value, LayoutContext& context)
{
    if (value.kind != LayoutValue::Kind::Identifier)
        Unexpected(value, "a handler name");
    return Handler(value, context, context.FindKeyHandler(value.identifier));
}

} // namespace LayoutValues
