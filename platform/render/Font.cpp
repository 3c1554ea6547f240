#include "platform/render/Font.h"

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
constexpr int kFirstChar = 32;
constexpr int kCharCount = 95;

struct DefaultFont {
    bool tried = false;
    std::unique_ptr<Font> font;
};
DefaultFont& Cached() {
    static DefaultFont cached;
    return cached;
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
    out.atlas_.assign(static_cast<size_t>(kAtlasSize) * kAtlasSize, 0);
    std::vector<stbtt_packedchar> packed(kCharCount);
    stbtt_pack_context pack;
    if (!stbtt_PackBegin(&pack, out.atlas_.data(), kAtlasSize, kAtlasSize, 0, 2, nullptr)) {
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
    float scale = stbtt_ScaleForPixelHeight(&info, 1.0f);
    int x0, y0, x1, y1;
    if (stbtt_GetCodepointBox(&info, 'H', &x0, &y0, &x1, &y1)) out.capHeight_ = y1 * scale;
    ++out.version_;
    return true;
}

void Font::Validate(const std::string& relativeFile, std::vector<ContentFault>& faults) {
    Font scratch;
    Load(relativeFile, scratch, faults);
}

const Font* Font::Default() {
    DefaultFont& cached = Cached();
    if (!cached.tried) {
        cached.tried = true;
        auto font = std::make_unique<Font>();
        std::vector<ContentFault> faults;
        if (Load(kDefaultFile, *font, faults)) cached.font = std::move(font);
        else Log::Warning(faults.front().Line());
    }
    return cached.font.get();
}

void Font::ClearCache() { Cached() = DefaultFont{}; }

const Font::Glyph& Font::GlyphFor(unsigned char c) const {
    int index = c - kFirstChar;
    if (index < 0 || index >= kCharCount) index = '?' - kFirstChar;
    return glyphs_[index];
}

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

float Font::Measure(std::string_view text, float pixelSize) const {
    float scale = pixelSize / bakedSize_;
    float x = 0;
    for (unsigned char c : text) x += GlyphFor(c).advance * scale;
    return x;
}

}  // namespace platform
