#pragma once
// A top-down picture of a level, as a designer wants to see its layout: the
// level is copied into a scene of its own (so its track is laid out) under a
// camera high above that frames the whole road, with the gates' numbers
// written large, and drawn offscreen to a PNG.
#include <memory>
#include <string>

#include "platform/content/ContentLibrary.h"
#include "platform/render/Renderer.h"
#include "platform/render/Window.h"

namespace app {

class LevelMap {
public:
    // A hidden window for the GL context, and the map scene's template.
    bool Open(platform::ContentLibrary& library, std::string* why);
    // Writes the map of the level template to `file`.
    bool Write(const platform::SceneObject& level, const std::string& file, std::string* why);

private:
    platform::ContentLibrary* library_ = nullptr;
    std::unique_ptr<platform::Window> window_;
    std::unique_ptr<platform::Renderer> renderer_;
};

}  // namespace app
