#pragma once

#include <SDL_ttf.h>
#include <fontconfig/fontconfig.h>

// The font renderer and font configuration, loaded the first time text is drawn. Only the
// error box draws text, so a start without errors never pays for loading them.
struct FontLibrary {
    // The loaded functions; throws EPlatformError when the libraries cannot be loaded.
    static const FontLibrary& Load();
    // True once Load has succeeded.
    static bool Loaded();

    decltype(&::TTF_WasInit) TTF_WasInit;
    decltype(&::TTF_Init) TTF_Init;
    decltype(&::TTF_Quit) TTF_Quit;
    decltype(&::TTF_OpenFontIndex) TTF_OpenFontIndex;
    decltype(&::TTF_CloseFont) TTF_CloseFont;
    decltype(&::TTF_RenderUTF8_Blended_Wrapped) TTF_RenderUTF8_Blended_Wrapped;
    decltype(&::TTF_SizeUTF8) TTF_SizeUTF8;
    decltype(&::FcInit) FcInit;
    decltype(&::FcNameParse) FcNameParse;
    decltype(&::FcCharSetCreate) FcCharSetCreate;
    decltype(&::FcCharSetAddChar) FcCharSetAddChar;
    decltype(&::FcCharSetDestroy) FcCharSetDestroy;
    decltype(&::FcPatternAddCharSet) FcPatternAddCharSet;
    decltype(&::FcConfigSubstitute) FcConfigSubstitute;
    decltype(&::FcDefaultSubstitute) FcDefaultSubstitute;
    decltype(&::FcFontMatch) FcFontMatch;
    decltype(&::FcPatternGetString) FcPatternGetString;
    decltype(&::FcPatternGetInteger) FcPatternGetInteger;
    decltype(&::FcPatternDestroy) FcPatternDestroy;
};

inline const FontLibrary& Fonts()
{
    return FontLibrary::Load();
}
