#pragma once
// One fuzz case over the content loader and its checks. A copy of a content
// folder is made once per process; each case replaces one of its JSON files
// (the case's first byte picks which, the rest is the file's new text) and
// checks that file as `throng check FILE` would, then puts the file back.
// Any crash, hang or sanitizer report is the fuzzer's finding; a fault line
// that names no file, or spans two lines, is one too (the case aborts).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace fuzz {

class ContentFuzzTarget {
public:
    // Copies `contentFolder` into a temporary folder of this process's own.
    explicit ContentFuzzTarget(const std::string& contentFolder);
    ~ContentFuzzTarget();

    void Run(const uint8_t* data, size_t size);

    // The content files a case may replace, relative to the folder, sorted.
    const std::vector<std::string>& Files() const { return files_; }
    // The case that replaces file `index` with `text`, for seeding a corpus.
    static std::string CaseFor(size_t index, const std::string& text);

private:
    std::string folder_;
    std::vector<std::string> files_;
    std::vector<std::string> originals_;
};

}  // namespace fuzz
