#pragma once

#include "core/String.h"

#include <cstdint>
#include <string>
#include <vector>

// A value as written in a layout description.
struct LayoutValue {
    enum class Kind { Integer, Text, Identifier, Set, Binary };

    Kind kind = Kind::Integer;
    std::int64_t integer = 0;
    String text; // Text
    std::string identifier; // Identifier
    std::vector<std::string> members; // Set
    std::vector<std::uint8_t> binary; // Binary

    // How the value looked, for error messages.
    std::string Describe() const;
};

struct LayoutProperty {
    std::string name; // may be dotted, such as Font.Height
    LayoutValue value;
    int line = 0;
};

// One `object Name: Class ... end` block.
struct LayoutObject {
    std::string name;
    std::string className;
    int line = 0;
    std::vector<LayoutProperty> properties;
    std::vector<LayoutObject> children;
};
