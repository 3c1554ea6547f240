#pragma once
// A picture (PNG in content, usually content/ui/pictures) decoded to RGBA8.
// Decoded once and kept; the renderer uploads it on first draw.
#include <string>
#include <vector>

#include "platform/core/Assets.h"

namespace platform {

struct Picture {
    std::string name;
    int width = 0, height = 0;
    std::vector<unsigned char> pixels;  // RGBA, first row at the top

    // The picture by content name ("ui/pictures/truck.png"); nullptr after
    // one logged fault line when it is missing or unreadable.
    static const Picture* Get(const std::string& name);
    static bool Load(const std::string& relativeFile, Picture& out, std::vector<ContentFault>& faults);
    static void Validate(const std::string& relativeFile, std::vector<ContentFault>& faults);
    static void ClearCache();
};

}  // namespace platform
