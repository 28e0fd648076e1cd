#include "graphics/TPicture.h"

#include "core/Exception.h"
#include "graphics/TPngImage.h"

#include <string>
#include <string_view>

void TPicture::LoadFromData(std::span<const std::uint8_t> data)
{
    if (data.empty())
        throw EInvalidGraphic("The picture data is empty");
    const std::size_t nameLength = data[0];
    if (nameLength == 0 || data.size() - 1 < nameLength)
        throw EInvalidGraphic("The picture data does not start with a class name");
    const std::string_view className(reinterpret_cast<const char*>(data.data() + 1), nameLength);
    std::unique_ptr<TGraphic> graphic;
    if (className == "TPngImage")
        graphic = std::make_unique<TPngImage>();
    else
        throw EInvalidGraphic(String("Unknown picture format " + std::string(className)));
    graphic->LoadFromBytes(data.subspan(1 + nameLength));
    graphic_ = std::move(graphic);
}
