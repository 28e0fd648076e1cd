/*
 * Keeps a list of class descriptions that is searched by exact, case-sensitive name. The registry
 * stores pointers, so a registered description must outlive its use.
 */
#include "layout/ComponentClass.h"

#include <vector>

const PropertyEntry* ComponentClass::FindProperty(std::string_view property) const
{
    for (const ComponentClass* cls = this; cls; cls = cls->parent)
        for (const PropertyEntry& entry : cls->properties)
            if (entry.name == property)
                return &entry;
    return nullptr;
}

namespace {

std::vector<const ComponentClass*>& Classes()
{
    // Creating the list on first use lets static initialisers register classes in any order, and
    // never deleting it keeps it valid during program exit.
    static std::vector<const ComponentClass*>& classes = *new std::vector<const ComponentClass*>;
    return classes;
}

} // namespace

void ClassRegistry::Register(const ComponentClass& cls)
{
    for (const ComponentClass*& known : Classes()) {
        if (known->name == cls.name) {
            // A repeated name replaces the earlier entry, so the last registration wins.
            known = &cls;
            return;
        }
    }
    Classes().push_back(&cls);
}

const ComponentClass* ClassRegistry::Find(std::string_view name)
{
    for (const ComponentClass* cls : Classes())
        if (cls->name == name)
            return cls;
    return nullptr;
}
