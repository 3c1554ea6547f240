#pragma once
// The shipped content with the main scene's levels swapped for the tests' own
// small levels (tests/fixtures/levels), so that a scenario test reads a level
// whose groups, gates, hazards and waves it knows, whatever the shipped levels
// hold. Written into a folder of the running test's own.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/game/ContentCopy.h"

namespace fixturecontent {

class FixtureContent {
    using Json = nlohmann::json;

public:
    // `levels` are fixture file stems in list order (level N plays
    // levels[N % levels.size()], as the level manager picks them); with a
    // `tutorial` stem, level 0 plays that fixture instead of the shipped one.
    explicit FixtureContent(const std::vector<std::string>& levels, const std::string& tutorial = "") {
        for (const auto& entry : std::filesystem::directory_iterator(THRONG_SOURCE_DIR "/tests/fixtures/levels"))
            std::filesystem::copy_file(entry.path(), copy_.Path("levels/fixture_" + entry.path().filename().string()));
        copy_.Edit("scenes/main.json", [&](Json& document) { UseLevels(document, levels, tutorial); });
    }

    std::string Dir() const { return copy_.Dir(); }

private:
    gametest::ContentCopy copy_{"throng-fixture"};

    static Json Template(const std::string& stem) { return {{"template", "levels/fixture_" + stem}}; }

    static void UseLevels(Json& document, const std::vector<std::string>& levels, const std::string& tutorial) {
        Json* fields = LevelManagerFields(document);
        ASSERT_TRUE(fields) << "the main scene has no LevelManager with a level list";
        Json list = Json::array();
        for (const auto& stem : levels) list.push_back(Template(stem));
        (*fields)["levelTemplateList"] = list;
        if (!tutorial.empty()) (*fields)["tutorialLevel"] = Template(tutorial);
    }

    // The fields of the first component anywhere in the scene that holds a
    // level list.
    static Json* LevelManagerFields(Json& node) {
        if (node.is_object()) {
            if (node.contains("levelTemplateList")) return &node;
            for (auto& [key, value] : node.items())
                if (Json* found = LevelManagerFields(value)) return found;
        } else if (node.is_array()) {
            for (auto& value : node)
                if (Json* found = LevelManagerFields(value)) return found;
        }
        return nullptr;
    }
};

}  // namespace fixturecontent
