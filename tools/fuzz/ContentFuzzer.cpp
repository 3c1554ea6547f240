// libFuzzer entry over the content loader and checks (see ContentFuzzTarget).
// THRONG_FUZZ_CONTENT names the content folder to copy (default: the source
// tree's content/).
#include <cstdlib>

#include "tools/fuzz/ContentFuzzTarget.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static fuzz::ContentFuzzTarget target([] {
        const char* folder = std::getenv("THRONG_FUZZ_CONTENT");
        return std::string(folder && *folder ? folder : THRONG_SOURCE_DIR "/content");
    }());
    target.Run(data, size);
    return 0;
}
