/*
 * Loads a graphic by the class name in its data, and makes resized copies on demand. Only the copy
 * for the latest scale is kept, so asking for another scale invalidates the pointer returned
 * before.
 */
#include "graphics/TPicture.h"

#include "core/Exception.h"
#include "core/Scaling.h"
#include "graphics/ImageScaler.h"
#include "graphics/PngDecoder.h"
#include "graphics/TPngImage.h"

#include <string>
#include <string_view>

void TPicture::LoadFromData(std::span<const std::uint8_t> data)
{
    if (data.empty())
        throw EInvalidGraphic("The picture data is empty");
    const std::size_t nameLength = data[0];
    // The length byte itself is not counted in the name. For TPngImage it is 9, and the image data
    // starts at offset 10.
    if (nameLength == 0 || data.size() - 1 < nameLength)
        throw EInvalidGraphic("The picture data does not start with a class name");
    const std::string_view className(reinterpret_cast<const char*>(data.data() + 1), nameLength);
    std::unique_ptr<TGraphic> graphic;
    if (className == "TPngImage")
        graphic = std::make_unique<TPngImage>();
    else
        throw EInvalidGraphic(String("Unknown picture format " + std::string(className)));
    graphic->LoadFromBytes(data.subspan(1 + nameLength));
    // The old graphic is replaced only after loading succeeds, so a throw leaves it in place.
    graphic_ = std::move(graphic);
}

const TGraphic* TPicture::GraphicAt(double scale)
{
    if (!graphic_ || scale == 1)
        return graphic_.get();
    if (scaled_ && scaledFor_ == scale)
        return scaled_.get();
    const int width = Scaling::Edge(graphic_->Width(), scale);
    const int height = Scaling::Edge(graphic_->Height(), scale);
    Bitmap source;
    if (!data2x_.empty()) {
        source = PngDecoder::Decode(data2x_);
    } else if (const auto* png = dynamic_cast<const TPngImage*>(graphic_.get())) {
        // This copies the pixels, so the unscaled graphic keeps its own.
        source = png->Image();
    } else {
        return graphic_.get();
    }
    auto scaled = std::make_unique<TPngImage>();
    // A source that already has the target size is moved in without resampling, as a 20 x 20
    // render is for a 10 x 10 picture at scale 2.
    if (source.width == width && source.height == height)
        scaled->Assign(std::move(source));
    else
        scaled->Assign(ImageScaler::Resize(source, width, height));
    scaled_ = std::move(scaled);
    scaledFor_ = scale;
    return scaled_.get();
}
