// Every input the content fuzzer ever crashed on (tests/fuzz/regressions/),
// replayed through the same target: each must now load or be refused cleanly.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tools/fuzz/ContentFuzzTarget.h"

namespace {
namespace fs = std::filesystem;

std::vector<fs::path> Regressions() {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(THRONG_SOURCE_DIR "/tests/fuzz/regressions"))
        if (entry.is_regular_file() && entry.path().filename().string()[0] != '.') found.push_back(entry.path());
    std::sort(found.begin(), found.end());
    return found;
}

TEST(FuzzRegression, EveryKeptInputIsLoadedOrRefusedWithoutACrash) {
    fuzz::ContentFuzzTarget target(THRONG_SOURCE_DIR "/content");
    std::vector<fs::path> inputs = Regressions();
    EXPECT_FALSE(inputs.empty());
    for (const fs::path& input : inputs) {
        SCOPED_TRACE(input.filename().string());
        std::ifstream in(input, std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        std::string data = bytes.str();
        target.Run(reinterpret_cast<const uint8_t*>(data.data()), data.size());
    }
}

}  // namespace
