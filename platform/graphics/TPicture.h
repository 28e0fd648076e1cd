#pragma once

#include "graphics/TGraphic.h"

#include <memory>
#include <span>

// Holds one graphic of any registered format. Its stored form names the format's class
// followed by that format's bytes: one length byte, the class name, then the data.
class TPicture {
public:
    void LoadFromData(std::span<const std::uint8_t> data);
    TGraphic* Graphic() const { return graphic_.get(); }
    int Width() const { return graphic_ ? graphic_->Width() : 0; }
    int Height() const { return graphic_ ? graphic_->Height() : 0; }

private:
    std::unique_ptr<TGraphic> graphic_;
};
