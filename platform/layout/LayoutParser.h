#pragma once

#include "layout/LayoutTree.h"

#include <string_view>

// Reads the text form of a layout description:
//
//   object Form1: TForm1
//     Caption = 'Title'#33      (text: quoted, '' for a quote, #n for a UTF-16 code unit)
//     ClientWidth = 729         (integer)
//     Color = clBtnFace         (identifier)
//     Font.Style = []           (set)
//     Picture.Data = {0954...}  (binary, hex digits, may span lines)
//     object Image1: TImage
//       ...
//     end
//   end
//
// Errors throw EReadError with the line number and what was expected.
class LayoutParser {
public:
    static LayoutObject Parse(std::string_view text);
};
