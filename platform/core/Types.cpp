/*
 * Turns system colours into fixed RGB values and passes plain colours through.
 */
#include "core/Types.h"

TColor ColorToRGB(TColor color)
{
    if ((color & 0xFF000000) == 0)
        return color;
    switch (color) {
    case clBtnFace:
        return 0xF0F0F0;
    case clWindow:
        return 0xFFFFFF;
    // Unlisted system colours also come out black.
    case clWindowText:
    default:
        return 0x000000;
    }
}
