#pragma once
// A throwaway content folder for tests that need faulty files; the real
// content folder is put back when it goes. Named by process, since ctest runs
// test processes side by side.
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "platform/core/Assets.h"

class ContentFixture {
public:
    ContentFixture() {
        root_ = std::filesystem::temp_directory_path() /
                ("throng_anim_" + std::to_string(::getpid()) + "_" + std::to_string(counter_++));
        std::filesystem::create_directories(root_);
        platform::Assets::SetRoot(root_.string());
    }
    ~ContentFixture() {
        platform::Assets::SetRoot(THRONG_SOURCE_DIR "/content");
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    void Write(const std::string& relative, const std::string& text) {
        auto path = root_ / relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path) << text;
    }

private:
    static inline int counter_ = 0;
    std::filesystem::path root_;
};
