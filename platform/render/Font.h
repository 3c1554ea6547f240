#pragma once
// A font baked once into a two-channel atlas (printable ASCII): the glyphs'
// coverage, and the same coverage grown by a few pixels all round, which
// draws the outline that keeps text readable on any background. The layout
// of a line of text into glyph quads. No GL here: the renderer uploads the
// atlas, and the overlay lays text out headless.
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Assets.h"
#include "platform/core/Math.h"

namespace platform {

struct GlyphQuad {
    Vec2 min, max;      // in text units, y up, baseline at y = 0
    Vec2 uvMin, uvMax;  // atlas coordinates, v down
};

class Font {
public:
    static constexpr const char* kDefaultFile = "ui/fonts/DejaVuSans-Bold.ttf";

    // The default font, baked on first use; nullptr (one fault line logged)
    // when the file is missing or not a font.
    static const Font* Default();
    // Bakes a font file from content; faults name the file.
    static bool Load(const std::string& relativeFile, Font& out, std::vector<ContentFault>& faults);
    static void Validate(const std::string& relativeFile, std::vector<ContentFault>& faults);
    static void ClearCache();

    // Glyphs of one line scaled so that `pixelSize` is the font's full line
    // height (like a point size); returns the advance width.
    float Layout(std::string_view text, float pixelSize, std::vector<GlyphQuad>& out) const;
    float Measure(std::string_view text, float pixelSize) const;
    // A glyph's quad grown to take in its outline, for drawing the outline
    // channel at that pixel size.
    GlyphQuad Outlined(const GlyphQuad& glyph, float pixelSize) const;
    // How far the outline reaches past the glyph, per pixelSize.
    float OutlineWidth() const { return bakedSize_ > 0 ? kOutlinePixels / bakedSize_ : 0; }
    // Outline pixels at the baked size.
    static constexpr int kOutlinePixels = 5;
    // Height of a capital letter, per pixelSize.
    float CapHeight() const { return capHeight_; }

    int AtlasWidth() const { return atlasWidth_; }
    int AtlasHeight() const { return atlasHeight_; }
    // Two bytes a texel, row after row: coverage, then outline.
    const std::vector<unsigned char>& Atlas() const { return atlas_; }
    // Bumped when the atlas changes, so uploads can tell.
    int Version() const { return version_; }

private:
    struct Glyph {
        float x0, y0, x1, y1;   // quad offsets at the baked size, y down
        float u0, v0, u1, v1;
        float advance;
    };
    // Characters outside printable ASCII show as '?'.
    const Glyph& GlyphFor(unsigned char c) const;

    std::vector<Glyph> glyphs_;  // printable ASCII from ' '
    std::vector<unsigned char> atlas_;
    int atlasWidth_ = 0, atlasHeight_ = 0;
    float bakedSize_ = 0;
    float capHeight_ = 0.7f;
    int version_ = 0;
};

}  // namespace platform
