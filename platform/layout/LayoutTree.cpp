/*
 * Turns a value back into layout-like text from the field its kind selects, with binary data cut
 * down to a byte count.
 */
#include "layout/LayoutTree.h"

std::string LayoutValue::Describe() const
{
    switch (kind) {
    case Kind::Integer:
        return std::to_string(integer);
    case Kind::Text: {
        // Appended rather than prefixed: GCC 12 warns wrongly of overlap on "'" + std::string&&.
        std::string s = "'";
        s += text.ToUtf8();
        return s + "'";
    }
    case Kind::Identifier:
        return identifier;
    case Kind::Set: {
        std::string s = "[";
        // The separator precedes each member but the first: two members give [a, b], none gives
        // [].
        for (std::size_t i = 0; i < members.size(); ++i)
            s += (i ? ", " : "") + members[i];
        return s + "]";
    }
    case Kind::Binary:
        return "binary data of " + std::to_string(binary.size()) + " bytes";
    }
    return {};
}
