#pragma once
// Writing a file so that a reader sees either the old contents or the new,
// never a half-written file: write a temporary beside it, flush, rename.
#include <string>

namespace platform {

// `failAfterBytes` stops the write part way, as a full disk would; tests use
// it to show that the old file survives.
bool WriteFileAtomically(const std::string& path, const std::string& contents, std::string* why = nullptr,
                         size_t failAfterBytes = static_cast<size_t>(-1));

}  // namespace platform
