/*
 * Asks fontconfig for a sans-serif font that suits the characters of a sample text and opens it
 * with SDL_ttf at the given pixel size. The constructor either leaves an open font or throws
 * EPlatformError, and the destructor closes the font.
 */
#include "forms/SystemFont.h"

#include "core/Exception.h"
#include "forms/FontLibrary.h"

#include <fontconfig/fontconfig.h>

#include <memory>
#include <string>

namespace {

struct PatternDeleter {
    void operator()(FcPattern* p) const { Fonts().FcPatternDestroy(p); }
};
struct CharSetDeleter {
    void operator()(FcCharSet* c) const { Fonts().FcCharSetDestroy(c); }
};
using Pattern = std::unique_ptr<FcPattern, PatternDeleter>;
using CharSet = std::unique_ptr<FcCharSet, CharSetDeleter>;

} // namespace

SystemFont::SystemFont(const String& sample, int pixelSize)
{
    if (!Fonts().TTF_WasInit() && Fonts().TTF_Init() != 0)
        throw EPlatformError(String(std::string("Cannot start the font renderer: ") + TTF_GetError()));
    if (!Fonts().FcInit())
        throw EPlatformError("Cannot read the font configuration");

    Pattern pattern(Fonts().FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif")));
    CharSet chars(Fonts().FcCharSetCreate());
    if (!pattern || !chars)
        throw EPlatformError("Out of memory while choosing a font");
    const std::u16string& text = sample.u16();
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t cp = text[i];
        // Joins a surrogate pair into one character and skips its second half: D83D DE00 becomes
        // 10000 + F400 + 200 = 1F600, all in hexadecimal.
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size())
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[++i] - 0xDC00);
        Fonts().FcCharSetAddChar(chars.get(), cp);
    }
    // The characters and both substitutions must be in the pattern before FcFontMatch, which
    // chooses by what it holds.
    Fonts().FcPatternAddCharSet(pattern.get(), FC_CHARSET, chars.get());
    Fonts().FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
    Fonts().FcDefaultSubstitute(pattern.get());
    FcResult result;
    Pattern match(Fonts().FcFontMatch(nullptr, pattern.get(), &result));
    // Points into `match` and is not freed here, so `match` must live until the font is open and
    // the error text is built.
    FcChar8* file = nullptr;
    int index = 0;
    if (!match || Fonts().FcPatternGetString(match.get(), FC_FILE, 0, &file) != FcResultMatch)
        throw EPlatformError("No font is installed");
    // One file may hold several faces; without an index the first, 0, is used.
    Fonts().FcPatternGetInteger(match.get(), FC_INDEX, 0, &index);
    font_ = Fonts().TTF_OpenFontIndex(reinterpret_cast<const char*>(file), pixelSize, index);
    if (!font_)
        throw EPlatformError(
            String(std::string("Cannot open the font ") + reinterpret_cast<const char*>(file) + ": " + TTF_GetError()));
}

SystemFont::~SystemFont()
{
    if (font_)
        Fonts().TTF_CloseFont(font_);
}
