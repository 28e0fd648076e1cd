#pragma once

#include <memory>

// An owning handle for a C library's object, given back through the library's own function on
// every path out of a scope: UniqueHandle<SDL_Surface, SDL_FreeSurface>.
template <auto Release> struct ReleaseWith {
    template <class T> void operator()(T* handle) const { Release(handle); }
};

template <class T, auto Release> using UniqueHandle = std::unique_ptr<T, ReleaseWith<Release>>;
