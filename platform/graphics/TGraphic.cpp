/*
 * The constructor and destructor are defined here because unique_ptr needs the complete
 * GraphicSurface to delete it.
 */
#include "graphics/TGraphic.h"

#include "graphics/GraphicSurface.h"

TGraphic::TGraphic() = default;

TGraphic::~TGraphic() = default;

int TGraphic::Width() const
{
    return pixels_ ? pixels_->surface->w : 0;
}

int TGraphic::Height() const
{
    return pixels_ ? pixels_->surface->h : 0;
}
