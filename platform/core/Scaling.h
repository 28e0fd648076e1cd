#pragma once

// Lengths of a layout designed at 96 pixels per inch, taken to device pixels at a scale factor.
// Edges are scaled rather than sizes: a rectangle's far edge lands where the same edge of the
// scaled picture does, and rectangles that touch at one scale touch at every scale.
class Scaling {
public:
    struct Bounds {
        int left = 0;
        int top = 0;
        int width = 0;
        int height = 0;
        friend bool operator==(const Bounds&, const Bounds&) = default;
    };

    // round(value * scale), halves away from zero; exact at scale 1.
    static int Edge(int value, double scale);
    static Bounds Scale(const Bounds& designed, double scale);
};
