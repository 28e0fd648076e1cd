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
using TNotifyEvent = std::function<void(TObject* Sender)>;

// Keys go by the virtual-key codes of Windows: a letter by its capital, a digit by itself.
using WORD = std::uint16_t;
using TKeyEvent = std::function<void(TObject* Sender, WORD& Key, TShiftState Shift)>;
#ifndef VK_ESCAPE // windows.h defines the same names with the same values
constexpr WORD VK_BACK = 0x08;
constexpr WORD VK_TAB = 0x09;
constexpr WORD VK_RETURN = 0x0D;
constexpr WORD VK_ESCAPE = 0x1B;
constexpr WORD VK_SPACE = 0x20;
constexpr WORD VK_PRIOR = 0x21;
constexpr WORD VK_NEXT = 0x22;
constexpr WORD VK_END = 0x23;
constexpr WORD VK_HOME = 0x24;
constexpr WORD VK_LEFT = 0x25;
constexpr WORD VK_UP = 0x26;
constexpr WORD VK_RIGHT = 0x27;
constexpr WORD VK_DOWN = 0x28;
constexpr WORD VK_APPS = 0x5D;
constexpr WORD VK_NUMPAD0 = 0x60;
constexpr WORD VK_F1 = 0x70;
constexpr WORD VK_F10 = 0x79;
#endif

struct TPoint {
    int X = 0;
    int Y = 0;
    friend constexpr bool operator==(TPoint, TPoint) = default;
};
