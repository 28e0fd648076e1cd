#pragma once

#include <cstdint>
#include <functional>

class TObject;

// 0x00BBGGRR like the framework's colours; the high byte marks a system colour.
using TColor = std::uint32_t;
constexpr TColor clBlack = 0x000000;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clBtnFace = 0xFF00000F;
constexpr TColor clWindowText = 0xFF000008;
constexpr TColor clWindow = 0xFF000005;

// The colour a system colour stands for on this desktop, as 0x00BBGGRR.
TColor ColorToRGB(TColor color);
constexpr std::uint8_t GetRValue(TColor c)
{
    return c & 0xFF;
}
constexpr std::uint8_t GetGValue(TColor c)
{
    return (c >> 8) & 0xFF;
}
constexpr std::uint8_t GetBValue(TColor c)
{
    return (c >> 16) & 0xFF;
}

enum TCursor : int { crDefault = 0, crArrow = -2, crHandPoint = -21 };

enum class TMouseButton { mbLeft, mbRight, mbMiddle };
using enum TMouseButton;

enum TShiftFlag : unsigned {
    ssShift = 1u << 0,
    ssAlt = 1u << 1,
    ssCtrl = 1u << 2,
    ssLeft = 1u << 3,
    ssRight = 1u << 4,
    ssMiddle = 1u << 5,
    ssDouble = 1u << 6,
};

// A set of TShiftFlag values.
struct TShiftState {
    unsigned bits = 0;
    constexpr bool Contains(TShiftFlag f) const { return (bits & f) != 0; }
    constexpr TShiftState& operator<<(TShiftFlag f)
    {
        bits |= f;
        return *this;
    }
    friend constexpr bool operator==(TShiftState, TShiftState) = default;
};

using TMouseEvent = std::function<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;
