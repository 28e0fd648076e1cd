#pragma once

#include "core/TComponent.h"
#include "core/Types.h"
#include "layout/LayoutTree.h"

#include <span>
#include <string_view>

class LayoutContext;

// Sets one property from a layout value; throws EReadError (without a line number) when the
// value does not fit the property.
using PropertySetter = void (*)(TComponent& target, const LayoutValue& value, LayoutContext& context);

struct PropertyEntry {
    std::string_view name;
    PropertySetter set;
};

// What a layout needs to know of a class: how to create one and which properties it has.
// Properties are looked up in the class's own table first, then in its parent's.
struct ComponentClass {
    std::string_view name;
    TComponent* (*create)(TComponent* owner); // null for classes a layout may not create
    std::span<const PropertyEntry> properties;
    const ComponentClass* parent = nullptr;

    const PropertyEntry* FindProperty(std::string_view property) const;
};

// The classes a layout can name.
class ClassRegistry {
public:
    static void Register(const ComponentClass& cls);
    static const ComponentClass* Find(std::string_view name);
};

// What the layout reader asks of the component at the root of a layout (a form).
class LayoutContext {
public:
    virtual ~LayoutContext() = default;
    virtual std::string_view LayoutClassName() const = 0;
    virtual const ComponentClass& LayoutClass() const = 0;
    virtual TComponent& LayoutComponent() = 0;
    // Places a newly created component on the root (a control gets the root as its parent).
    virtual void InsertComponent(TComponent& component) = 0;
    // Stores the component in the root's field of that name, if it publishes one. Returns an
    // error text when the field exists but has another type, else an empty string.
    virtual std::string BindField(std::string_view name, TComponent& component) = 0;
    // The root's published handler of that name; empty when there is none.
    virtual TMouseEvent FindMouseHandler(std::string_view name) = 0;
    // The root's published key handler of that name; empty when there is none.
    virtual TKeyEvent FindKeyHandler(std::string_view) { return {}; }
};
