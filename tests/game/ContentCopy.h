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
    explicit ContentCopy(const std::string& prefix = "throng-spine") {
        root_ = std::filesystem::temp_directory_path() / TestFileStem(prefix);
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

    // Where a file of the copy stands.
    std::filesystem::path Path(const std::string& file) const { return root_ / "content" / file; }

    // Reads one JSON file of the copy, lets `change` edit it and writes it back.
    template <typename Change>
    void Edit(const std::string& file, Change change) {
        Json document;
        {
            std::ifstream in(Path(file));
            ASSERT_TRUE(in) << Path(file);
            document = Json::parse(in);
        }
        change(document);
        std::ofstream(Path(file)) << document.dump(1);
    }

    // Applies a JSON Patch (RFC 6902) to one file; its "test" operations
    // make sure the patch still points where it means to.
    void Patch(const std::string& file, const std::string& patchText) {
        Edit(file, [&](Json& document) {
            try {
                document = document.patch(Json::parse(patchText));
            } catch (const std::exception& e) {
                FAIL() << file << ": the patch does not fit the shipped content: " << e.what();
            }
        });
    }

private:
    std::filesystem::path root_;
};

}  // namespace gametest
