#pragma once

#include "graphics/TGraphic.h"

#include <memory>
#include <span>

// Holds one graphic of any registered format. Its stored form names the format's class
// followed by that format's bytes: one length byte, the class name, then the data.
//
// For screens of higher density the picture may also carry a PNG render of itself at twice
// the size. It stays undecoded until the picture is first drawn at a scale above 1, so it
// costs nothing on an ordinary screen.
class TPicture {
public:
    void LoadFromData(std::span<const std::uint8_t> data);
    // The bytes must outlive the picture (they are the program's built-in resources).
    void SetData2x(std::span<const std::uint8_t> png) { data2x_ = png; }
    TGraphic* Graphic() const { return graphic_.get(); }
    int Width() const { return graphic_ ? graphic_->Width() : 0; }
    int Height() const { return graphic_ ? graphic_->Height() : 0; }

    // The graphic to draw at a scale, round(Width * scale) x round(Height * scale) pixels:
    // the picture itself at 1; at 2 the 2x render as it is; between them the 2x render
    // reduced, above 2 enlarged (see ImageScaler). Without a 2x render, the picture itself
    // is resized. Made once per scale.
    const TGraphic* GraphicAt(double scale);

private:
    std::unique_ptr<TGraphic> graphic_;
    std::span<const std::uint8_t> data2x_;
    std::unique_ptr<TGraphic> scaled_;
    double scaledFor_ = 1;
};
