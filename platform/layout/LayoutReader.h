#pragma once

#include "layout/ComponentClass.h"

#include <string_view>

// Builds a component tree from a layout description: creates each component by class name,
// sets its properties by name and stores it in the root's field of the same name. Errors
// throw EReadError naming the line and the thing that is wrong.
class LayoutReader {
public:
    static void Read(LayoutContext& root, std::string_view text);
    static void Read(LayoutContext& root, const LayoutObject& description);
};
