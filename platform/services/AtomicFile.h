#pragma once
// Writing a file so that a reader sees either the old contents or the new,
// never a half-written file: write a temporary beside it (named for the
// process, so two processes never share one), flush, rename. A path that is
// a symlink keeps its link; the file it points at is replaced.
#include <string>

namespace platform {

// The file a write to `path` replaces: `path`, or the end of its symlinks.
std::string WriteTarget(const std::string& path);

// `failAfterBytes` stops the write part way, as a full disk would; tests use
// it to show that the old file survives.
bool WriteFileAtomically(const std::string& path, const std::string& contents, std::string* why = nullptr,
                         size_t failAfterBytes = static_cast<size_t>(-1));

}  // namespace platform
