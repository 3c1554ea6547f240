// Writes one seed per shipped content file into the folder given, in the
// form ContentFuzzTarget reads: a byte choosing the file, then its text.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tools/fuzz/ContentFuzzTarget.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: write_fuzz_seeds FOLDER\n");
        return 2;
    }
    namespace fs = std::filesystem;
    fs::create_directories(argv[1]);
    fuzz::ContentFuzzTarget target(THRONG_SOURCE_DIR "/content");
    for (size_t i = 0; i < target.Files().size(); ++i) {
        std::ifstream in(fs::path(THRONG_SOURCE_DIR "/content") / target.Files()[i], std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        std::ofstream(fs::path(argv[1]) / ("seed-" + std::to_string(i)), std::ios::binary)
            << fuzz::ContentFuzzTarget::CaseFor(i, text.str());
    }
    std::printf("%zu seeds in %s\n", target.Files().size(), argv[1]);
    return 0;
}
