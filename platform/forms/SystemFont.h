#pragma once

#include "core/String.h"

#include "forms/FontLibrary.h"

// The desktop's user-interface font, chosen by fontconfig so that it has glyphs for the
// text it will show (Chinese text picks a CJK face).
class SystemFont {
public:
    SystemFont(const String& sample, int pixelSize);
    ~SystemFont();
    SystemFont(const SystemFont&) = delete;
    SystemFont& operator=(const SystemFont&) = delete;

    TTF_Font* Get() const { return font_; }

private:
    TTF_Font* font_ = nullptr;
};
