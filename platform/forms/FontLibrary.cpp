/*
 * Loads SDL_ttf and fontconfig at run time and fills a table of their functions, which later calls
 * return unchanged. Load opens both libraries, then binds each entry by name; any failure throws
 * EPlatformError with SDL's reason.
 */
#include "forms/FontLibrary.h"

#include "core/Exception.h"

#include <SDL.h>

#include <memory>
#include <string>

namespace {

// Never destroyed: the application object releases the fonts during static destruction.
const FontLibrary* g_library = nullptr;

void* Open(const char* file)
{
    void* handle = SDL_LoadObject(file);
    if (!handle)
        throw EPlatformError(String(std::string("Cannot load ") + file + ": " + SDL_GetError()));
    return handle;
}

// The pointer's type comes from the table's field, declared from the library's own header, so a
// cast to the wrong signature cannot slip in here.
template <class Function> void Bind(void* handle, Function& function, const char* name)
{
    function = reinterpret_cast<Function>(SDL_LoadFunction(handle, name));
    if (!function)
        throw EPlatformError(String(std::string("Cannot load ") + name + ": " + SDL_GetError()));
}

} // namespace

bool FontLibrary::Loaded()
{
    return g_library != nullptr;
}

const FontLibrary& FontLibrary::Load()
{
    if (g_library)
        return *g_library;
    // The libraries stay loaded for the rest of the run, as if they had been linked.
    void* ttf = Open("libSDL2_ttf-2.0.so.0");
    void* fc = Open("libfontconfig.so.1");
    auto library = std::make_unique<FontLibrary>();
    FontLibrary& f = *library;
// One name serves as both field and exported symbol, so the two cannot drift apart.
#define VT_BIND(handle, name) Bind(handle, f.name, #name)
    VT_BIND(ttf, TTF_WasInit);
    VT_BIND(ttf, TTF_Init);
    VT_BIND(ttf, TTF_Quit);
    VT_BIND(ttf, TTF_OpenFontIndex);
    VT_BIND(ttf, TTF_CloseFont);
    VT_BIND(ttf, TTF_RenderUTF8_Blended_Wrapped);
    VT_BIND(ttf, TTF_SizeUTF8);
    VT_BIND(fc, FcInit);
    VT_BIND(fc, FcNameParse);
    VT_BIND(fc, FcCharSetCreate);
    VT_BIND(fc, FcCharSetAddChar);
    VT_BIND(fc, FcCharSetDestroy);
    VT_BIND(fc, FcPatternAddCharSet);
    VT_BIND(fc, FcConfigSubstitute);
    VT_BIND(fc, FcDefaultSubstitute);
    VT_BIND(fc, FcFontMatch);
    VT_BIND(fc, FcPatternGetString);
    VT_BIND(fc, FcPatternGetInteger);
    VT_BIND(fc, FcPatternDestroy);
#undef VT_BIND
    // Published only once every function is bound: after a throw Loaded() stays false and the next
    // call starts over.
    g_library = library.release();
    return *g_library;
}
