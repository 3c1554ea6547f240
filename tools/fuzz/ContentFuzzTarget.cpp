/*
 * Swaps one JSON file at a time in a private copy of a content tree for fuzz input, checks it and
 * restores it from memory. The constructor does the app's registration, copies the tree and fills
 * two parallel lists, paths and original bytes, which Run reads with the same index. Each Run
 * relies on the one before having left the copy intact, so the original is written back before the
 * faults are judged.
 */
#include "tools/fuzz/ContentFuzzTarget.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "app/Modules.h"
#include "platform/content/CheckContent.h"
#include "platform/core/Log.h"

namespace fuzz {
namespace fs = std::filesystem;

namespace {
std::string ReadAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteAll(const fs::path& file, const char* data, size_t size) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(data, static_cast<std::streamsize>(size));
}
}  // namespace

ContentFuzzTarget::ContentFuzzTarget(const std::string& contentFolder) {
    app::RegisterEverything();
    platform::Log::SetTerminal(false);
    folder_ = (fs::temp_directory_path() / ("throng-fuzz-" + std::to_string(::getpid()))).string();
    std::error_code ec;
    fs::remove_all(folder_, ec);
    fs::copy(contentFolder, folder_, fs::copy_options::recursive, ec);
    if (ec) {
        std::fprintf(stderr, "cannot copy %s: %s\n", contentFolder.c_str(), ec.message().c_str());
        std::abort();
    }
    // Directory iteration has no fixed order, so the paths are sorted afterwards; a given first
    // byte then picks the same file in every process.
    for (fs::recursive_directory_iterator it(folder_), end; it != end; ++it)
        if (it->is_regular_file() && it->path().extension() == ".json")
            files_.push_back(it->path().lexically_relative(folder_).generic_string());
    std::sort(files_.begin(), files_.end());
    for (const std::string& f : files_) originals_.push_back(ReadAll(fs::path(folder_) / f));
}

ContentFuzzTarget::~ContentFuzzTarget() {
    // The error code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    fs::remove_all(folder_, ec);
}

std::string ContentFuzzTarget::CaseFor(size_t index, const std::string& text) {
    // An index below 256 fits the byte unchanged, so Run's modulo leads back to the same file.
    return std::string(1, static_cast<char>(index & 0xff)) + text;
}

void ContentFuzzTarget::Run(const uint8_t* data, size_t size) {
    if (size == 0 || files_.empty()) return;
    // With three files, a first byte of 7 picks index 1.
    size_t index = data[0] % files_.size();
    fs::path file = fs::path(folder_) / files_[index];
    WriteAll(file, reinterpret_cast<const char*>(data + 1), size - 1);
    std::vector<platform::ContentFault> faults = platform::CheckContent(folder_, {files_[index]});
    const std::string& original = originals_[index];
    WriteAll(file, original.data(), original.size());
    for (const platform::ContentFault& f : faults) {
        std::string line = f.Line();
        if (f.file.empty() || line.find('\n') != std::string::npos) {
            std::fprintf(stderr, "a fault without its file or on two lines: %s\n", line.c_str());
            std::abort();
        }
    }
}

}  // namespace fuzz
