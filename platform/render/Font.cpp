/*
 * Turns a TrueType font into a square two-channel texture with a table of glyph boxes, and uses
 * that table to place text. Load packs the characters with stb_truetype and records their boxes,
 * then BuildAtlas copies the coverage and grows the outline channel from it, so the packing has to
 * leave room for the outline. Default keeps one font, or the fact that it failed, in a shared
 * static. Layout, Measure and Outlined only scale the baked numbers, so they need a font that has
 * loaded.
 */
#include "platform/render/Font.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "platform/core/Log.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#define STB_TRUETYPE_IMPLEMENTATION
#define STB_RECT_PACK_IMPLEMENTATION
#include <stb/stb_rect_pack.h>
#include <stb/stb_truetype.h>
#pragma GCC diagnostic pop

namespace platform {
namespace {

// Baked large enough for the biggest overlay numbers at phone sizes; the
// atlas is sampled with filtering when drawn smaller.
constexpr float kBakeSize = 72;
constexpr int kAtlasSize = 1024;
// The range runs from 32, the space, to 32 + 95 - 1 = 126, the '~'; entry n of the glyph table
// belongs to character 32 + n.
constexpr int kFirstChar = 32;
constexpr int kCharCount = 95;

// A null font with tried set means the load failed, which keeps Default from reading the file and
// logging again on every call.
struct DefaultFont {
    bool tried = false;
    std::unique_ptr<Font> font;
};
DefaultFont& Cached() {
    static DefaultFont cached;
    return cached;
}

// The outline channel: each covered texel spreads its coverage over a disc
// of kOutlinePixels, fading over the last texel so the edge is smooth.
void Grow(const std::vector<unsigned char>& coverage, const stbtt_packedchar& p, std::vector<unsigned char>& atlas) {
    const int r = Font::kOutlinePixels;
    for (int y = p.y0; y < p.y1; ++y) {
        for (int x = p.x0; x < p.x1; ++x) {
            unsigned char c = coverage[static_cast<size_t>(y) * kAtlasSize + x];
            if (!c) continue;
            for (int dy = -r - 1; dy <= r + 1; ++dy) {
                for (int dx = -r - 1; dx <= r + 1; ++dx) {
                    int tx = x + dx, ty = y + dy;
                    if (tx < 0 || ty < 0 || tx >= kAtlasSize || ty >= kAtlasSize) continue;
                    // With r = 5 the weight is 1 up to distance 4.5, 0.5 at distance 5 and 0 from
                    // 5.5 on, so coverage 200 leaves 100 five texels straight out.
                    float weight = std::clamp(r + 0.5f - std::sqrt(float(dx * dx + dy * dy)), 0.0f, 1.0f);
                    auto value = static_cast<unsigned char>(c * weight);
                    unsigned char& g = atlas[(static_cast<size_t>(ty) * kAtlasSize + tx) * 2 + 1];
                    // The discs of neighbouring texels overlap; keeping the maximum cannot
                    // overflow the byte and makes the order of the texels irrelevant.
                    g = std::max(g, value);
                }
            }
        }
    }
}

void BuildAtlas(const std::vector<unsigned char>& coverage, const std::vector<stbtt_packedchar>& packed,
                std::vector<unsigned char>& atlas) {
    atlas.assign(coverage.size() * 2, 0);
    // Coverage takes the even bytes and the outline the odd ones. Grow reads the separate coverage
    // array, so what it writes is not spread a second time.
    for (size_t i = 0; i < coverage.size(); ++i) atlas[i * 2] = coverage[i];
    for (const stbtt_packedchar& p : packed) Grow(coverage, p, atlas);
}

}  // namespace

bool Font::Load(const std::string& relativeFile, Font& out, std::vector<ContentFault>& faults) {
    std::string data, why;
    if (!Assets::ReadText(relativeFile, data, &why)) {
        faults.push_back({relativeFile, "", why});
        return false;
    }
    const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
    stbtt_fontinfo info;
    int offset = stbtt_GetFontOffsetForIndex(bytes, 0);
    if (data.size() < 12 || offset < 0 || !stbtt_InitFont(&info, bytes, offset)) {
        faults.push_back({relativeFile, "", "expected a TrueType font"});
        return false;
    }
    out.atlasWidth_ = out.atlasHeight_ = kAtlasSize;
    std::vector<unsigned char> coverage(static_cast<size_t>(kAtlasSize) * kAtlasSize, 0);
    std::vector<stbtt_packedchar> packed(kCharCount);
    stbtt_pack_context pack;
    // Glyphs stand far enough apart that one's outline never reaches into
    // the next one's grown quad.
    if (!stbtt_PackBegin(&pack, coverage.data(), kAtlasSize, kAtlasSize, 0, 2 * kOutlinePixels + 2, nullptr)) {
        faults.push_back({relativeFile, "", "the font cannot be baked"});
        return false;
    }
    int ok = stbtt_PackFontRange(&pack, bytes, 0, kBakeSize, kFirstChar, kCharCount, packed.data());
    stbtt_PackEnd(&pack);
    if (!ok) {
        faults.push_back({relativeFile, "", "the font's glyphs do not fit the atlas"});
        return false;
    }
    out.glyphs_.clear();
    for (const auto& p : packed) {
        out.glyphs_.push_back({p.xoff, p.yoff, p.xoff2, p.yoff2, p.x0 / float(kAtlasSize), p.y0 / float(kAtlasSize),
                               p.x1 / float(kAtlasSize), p.y1 / float(kAtlasSize), p.xadvance});
    }
    out.bakedSize_ = kBakeSize;
    BuildAtlas(coverage, packed, out.atlas_);
    // The scale is for a line height of 1, so the top of 'H' comes out as a fraction of pixelSize.
    // Without a box for 'H' the earlier value stays.
    float scale = stbtt_ScaleForPixelHeight(&info, 1.0f);
    int x0, y0, x1, y1;
    if (stbtt_GetCodepointBox(&info, 'H', &x0, &y0, &x1, &y1)) out.capHeight_ = y1 * scale;
    ++out.version_;
    return true;
}

void Font::Validate(const std::string& relativeFile, std::vector<ContentFault>& faults) {
    // Goes through the complete bake, because glyphs that do not fit the atlas only show up while
    // packing.
    Font scratch;
    Load(relativeFile, scratch, faults);
}

const Font* Font::Default() {
    DefaultFont& cached = Cached();
    if (!cached.tried) {
        cached.tried = true;
        auto font = std::make_unique<Font>();
        std::vector<ContentFault> faults;
        // front() has an element here, since each path on which Load returns false adds a fault
        // first.
        if (Load(kDefaultFile, *font, faults)) cached.font = std::move(font);
        else Log::Warning(faults.front().Line());
    }
    return cached.font.get();
}

// Destroys the cached font, so pointers handed out by Default end here. The next Default call
// tries the file again, even after a failure.
void Font::ClearCache() { Cached() = DefaultFont{}; }

const Font::Glyph& Font::GlyphFor(unsigned char c) const {
    int index = c - kFirstChar;
    // Text is taken byte by byte, so a two-byte UTF-8 letter shows as two '?'.
    if (index < 0 || index >= kCharCount) index = '?' - kFirstChar;
    return glyphs_[index];
}

// Appends to out without clearing it. Baked offsets run y down and text runs y up, so y1 is
// negated into the bottom edge; min.y therefore belongs with uvMax.y. At pixelSize 36 the scale is
// 36 / 72 = 0.5, and a baked advance of 40 moves x by 20.
float Font::Layout(std::string_view text, float pixelSize, std::vector<GlyphQuad>& out) const {
    float scale = pixelSize / bakedSize_;
    float x = 0;
    for (unsigned char c : text) {
        const Glyph& g = GlyphFor(c);
        if (c != ' ')
            out.push_back({{x + g.x0 * scale, -g.y1 * scale}, {x + g.x1 * scale, -g.y0 * scale}, {g.u0, g.v0}, {g.u1, g.v1}});
        x += g.advance * scale;
    }
    return x;
}

GlyphQuad Font::Outlined(const GlyphQuad& g, float pixelSize) const {
    // Position and texture coordinates must grow by the same five baked pixels or the glyph would
    // shift in its quad: at pixelSize 36 that is 2.5 units and 5 / 1024 of the atlas.
    float grow = OutlineWidth() * pixelSize;
    float uv = static_cast<float>(kOutlinePixels) / static_cast<float>(atlasWidth_);
    return {g.min - Vec2(grow, grow), g.max + Vec2(grow, grow), g.uvMin - Vec2(uv, uv), g.uvMax + Vec2(uv, uv)};
}

// Adds the same advances as Layout, spaces included, so both give the same width.
float Font::Measure(std::string_view text, float pixelSize) const {
    float scale = pixelSize / bakedSize_;
    float x = 0;
    for (unsigned char c : text) x += GlyphFor(c).advance * scale;
    return x;
}

}  // namespace platform
