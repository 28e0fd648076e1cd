#pragma once

#include "graphics/Bitmap.h"

// Resizes decoded pictures for screens of another density. Each axis is resampled on its own:
// a reduction averages the source area under each target pixel (a box filter), an enlargement
// interpolates with the Catmull-Rom cubic.
//
// Reductions use the area average because the pictures shown are renders made for a higher
// density: the box filter never rings, so flat areas such as the orange labels keep their exact
// colour inside and edges stay between their two colours, and over a reduction of at most two it
// takes in every source pixel, so thin lines cannot drop out. A cubic would sharpen the edges a
// little but leave halos of off colours around the labels and letters.
class ImageScaler {
public:
    // A copy of source at width x height (both at least 1).
    static Bitmap Resize(const Bitmap& source, int width, int height);
};
