#pragma once

#include <cstdint>
#include <memory>
#include <span>

struct GraphicSurface;

// A picture format. Decoding happens once, when the data is loaded; drawing only blits.
class TGraphic {
public:
    TGraphic();
    virtual ~TGraphic();
    virtual void LoadFromBytes(std::span<const std::uint8_t> data) = 0;

    int Width() const;
    int Height() const;
    // The decoded pixels, or null when nothing is loaded; graphics/GraphicSurface.h shows
    // them to the platform's drawing code.
    const GraphicSurface* Pixels() const { return pixels_.get(); }

protected:
    std::unique_ptr<GraphicSurface> pixels_;
};
