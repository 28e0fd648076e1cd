/*
 * Builds live components from a parsed layout under a root that already exists. The text overload
 * parses and passes the tree to the other one, which checks the class, fills in the root and then
 * takes the children in order: create, name, insert, bind, set properties. The first error throws
 * and ends the read; nothing here undoes the steps already done.
 */
#include "layout/LayoutReader.h"

#include "core/Exception.h"
#include "layout/LayoutParser.h"

#include <string>

namespace {

[[noreturn]] void Fail(int line, const std::string& what)
{
    throw EReadError(String("Line " + std::to_string(line) + ": " + what));
}

void SetProperties(LayoutContext& root, TComponent& target, const ComponentClass& cls, const LayoutObject& object)
{
    for (const LayoutProperty& property : object.properties) {
        const PropertyEntry* entry = cls.FindProperty(property.name);
        if (!entry)
            Fail(property.line, std::string(cls.name) + " has no property " + property.name);
        try {
            entry->set(target, property.value, root);
        } catch (const EReadError& e) {
            Fail(property.line, "bad value for " + object.name + "." + property.name + ": " + e.Message().ToUtf8());
        }
    }
}

} // namespace

void LayoutReader::Read(LayoutContext& root, std::string_view text)
{
    Read(root, LayoutParser::Parse(text));
}

void LayoutReader::Read(LayoutContext& root, const LayoutObject& description)
{
    if (description.className != root.LayoutClassName())
        Fail(description.line,
             "the layout describes " + description.className + ", not " + std::string(root.LayoutClassName()));
    TComponent& rootComponent = root.LayoutComponent();
    rootComponent.Name = String(description.name);
    SetProperties(root, rootComponent, root.LayoutClass(), description);

    for (const LayoutObject& child : description.children) {
        // Only one level of children is accepted; a grandchild is reported at its own line, before
        // its parent is created.
        if (!child.children.empty())
            Fail(child.children.front().line, child.name + " cannot contain other components");
        const ComponentClass* cls = ClassRegistry::Find(child.className);
        if (!cls || !cls->create)
            Fail(child.line, "unknown class " + child.className);
        if (rootComponent.FindComponent(String(child.name)))
            Fail(child.line, "a component named " + child.name + " already exists");
        // The root owns the component from here on, so an error below cannot leak it.
        TComponent* component = cls->create(&rootComponent);
        component->Name = String(child.name);
        root.InsertComponent(*component);
        const std::string fieldError = root.BindField(child.name, *component);
        if (!fieldError.empty())
            Fail(child.line, fieldError);
        SetProperties(root, *component, *cls, child);
    }
    // Runs after all children exist and have their properties, so a Loaded that looks at a sibling
    // finds it set up.
    for (int i = 0; i < rootComponent.ComponentCount(); ++i)
        rootComponent.Components(i)->Loaded();
}
