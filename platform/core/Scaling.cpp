/*
 * Scales layout edges and derives sizes from the rounded edges.
 */
#include "core/Scaling.h"

#include <cmath>

int Scaling::Edge(int value, double scale)
{
    return static_cast<int>(std::lround(value * scale));
}

Scaling::Bounds Scaling::Scale(const Bounds& designed, double scale)
{
    const int left = Edge(designed.left, scale);
    const int top = Edge(designed.top, scale);
    // Left 1 and width 1 at scale 1.5 give edges 2 and 3, so width 1; scaling the width alone
    // would give 2.
    return {left, top, Edge(designed.left + designed.width, scale) - left,
            Edge(designed.top + designed.height, scale) - top};
}
