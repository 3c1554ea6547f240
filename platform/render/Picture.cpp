/*
 * Turns PNG files into RGBA8 pixels in memory. Get goes through one shared cache and runs Load to
 * fill an entry; Validate runs the same Load on a throwaway picture, so a content check meets the
 * same rules as real use. Failures are appended to the caller's fault list.
 */
#include "platform/render/Picture.h"

#include "platform/render/AssetCache.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

namespace platform {
namespace {
AssetCache<Picture>& Cache() {
    static AssetCache<Picture> cache;
    return cache;
}
// Pictures are overlay icons; anything larger is a mistake in content.
constexpr int kMaxSide = 4096;
}  // namespace

bool Picture::Load(const std::string& relativeFile, Picture& out, std::vector<ContentFault>& faults) {
    std::string data, why;
    if (!Assets::ReadText(relativeFile, data, &why)) {
        faults.push_back({relativeFile, "", why});
        return false;
    }
    int w = 0, h = 0, channels = 0;
    const auto* bytes = reinterpret_cast<const stbi_uc*>(data.data());
    int size = static_cast<int>(data.size());
    // Reads only the header, so an oversized picture is refused before its pixels are decoded. At
    // the limit, 4096 * 4096 * 4 is 67108864 bytes, which still fits an int.
    if (!stbi_info_from_memory(bytes, size, &w, &h, &channels) || w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide) {
        faults.push_back({relativeFile, "", "expected a PNG picture of at most 4096x4096 pixels"});
        return false;
    }
    // The final 4 forces RGBA whatever the file holds; channels receives the file's own count.
    stbi_uc* pixels = stbi_load_from_memory(bytes, size, &w, &h, &channels, 4);
    if (!pixels) {
        faults.push_back({relativeFile, "", std::string("the PNG cannot be decoded (") + stbi_failure_reason() + ")"});
        return false;
    }
    // Written only after decoding succeeds, so a failed load leaves out untouched.
    out.name = relativeFile;
    out.width = w;
    out.height = h;
    out.pixels.assign(pixels, pixels + static_cast<size_t>(w) * h * 4);
    stbi_image_free(pixels);
    return true;
}

void Picture::Validate(const std::string& relativeFile, std::vector<ContentFault>& faults) {
    Picture scratch;
    Load(relativeFile, scratch, faults);
}

const Picture* Picture::Get(const std::string& name) {
    return LoadOnce(Cache(), name, [&](Picture& out, std::vector<ContentFault>& faults) {
        return Load(name, out, faults);
    });
}

void Picture::ClearCache() { Cache().clear(); }

}  // namespace platform
