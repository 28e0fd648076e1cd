#pragma once

#include "graphics/Bitmap.h"
#include "graphics/TGraphic.h"

// A PNG picture, decoded by our own PNG decoder.
class TPngImage : public TGraphic {
public:
    void LoadFromBytes(std::span<const std::uint8_t> data) override;
    // Takes pixels decoded (or resized) elsewhere.
    void Assign(Bitmap bitmap);
    const Bitmap& Image() const { return bitmap_; }

private:
    Bitmap bitmap_;
};
