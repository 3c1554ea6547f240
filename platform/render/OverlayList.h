#pragma once
// What the overlay hands the renderer each frame: flat quads in screen pixels
// (origin at the bottom left, y up), in drawing order, each either plain
// colour, a glyph of the default font, a glyph's outline or a picture.
#include <vector>

#include "platform/core/Math.h"

namespace platform {

struct Picture;

struct OverlayQuad {
    enum class Fill { Solid, Glyph, GlyphOutline, Picture };
    Vec2 min, max;
    Vec2 uvMin{0, 0}, uvMax{1, 1};  // v down (first row at the top)
    Color color{1, 1, 1, 1};
    Fill fill = Fill::Solid;
    const Picture* picture = nullptr;
};

struct OverlayList {
    std::vector<OverlayQuad> quads;
    void Clear() { quads.clear(); }
};

}  // namespace platform
