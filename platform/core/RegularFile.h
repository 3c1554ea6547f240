#pragma once
// Reads a whole regular file without ever blocking on it. The file is opened
// non-blocking, so a named pipe, a folder or a device is refused rather than
// waited on, and a file past `maxBytes` is refused rather than read. Callers
// word the refusal for their own kind of file.
#include <cstddef>
#include <string>

namespace platform {

struct RegularFileRead {
    enum class Status { Read, CannotOpen, CannotStat, NotAFile, TooLarge };
    Status status = Status::Read;
    int error = 0;  // errno of CannotOpen and CannotStat
};

RegularFileRead ReadRegularFile(const std::string& path, size_t maxBytes, std::string& text);

}  // namespace platform
