#pragma once
// A throwaway copy of the shipped content for tests that break or change it.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/game/GameFixture.h"

namespace gametest {

// A throwaway copy of the shipped content, named after the running test and
// process (tests run in parallel), edited with JSON Patch operations so that
// each broken fixture is a few lines here rather than a committed copy.
class ContentCopy {
    using Json = nlohmann::json;

public:
    ContentCopy() {
        root_ = std::filesystem::temp_directory_path() / TestFileStem("throng-spine");
        std::filesystem::remove_all(root_);
        std::filesystem::create_directories(root_);
        std::filesystem::copy(THRONG_SOURCE_DIR "/content", root_ / "content", std::filesystem::copy_options::recursive);
    }
    ~ContentCopy() {
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    ContentCopy(const ContentCopy&) = delete;
    ContentCopy& operator=(const ContentCopy&) = delete;

    std::string Dir() const { return (root_ / "content").string(); }

    // Applies a JSON Patch (RFC 6902) to one file; its "test" operations
    // make sure the patch still points where it means to.
    void Patch(const std::string& file, const std::string& patchText) {
        std::filesystem::path path = root_ / "content" / file;
        Json document;
        {
            std::ifstream in(path);
            ASSERT_TRUE(in) << path;
            document = Json::parse(in);
        }
        try {
            document = document.patch(Json::parse(patchText));
        } catch (const std::exception& e) {
            FAIL() << file << ": the patch does not fit the shipped content: " << e.what();
        }
        std::ofstream(path) << document.dump(1);
    }

private:
    std::filesystem::path root_;
};

}  // namespace gametest
