/*
 * Opens a path, checks the type and size of what was opened, and only then reads it into the
 * caller's string, which a refusal leaves untouched.
 */
#include "platform/core/RegularFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

RegularFileRead ReadRegularFile(const std::string& path, size_t maxBytes, std::string& text) {
    using Status = RegularFileRead::Status;
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return {Status::CannotOpen, errno};
    struct stat info {};
    RegularFileRead result;
    if (::fstat(fd, &info) != 0) {
        result = {Status::CannotStat, errno};
    } else if (!S_ISREG(info.st_mode)) {
        result.status = Status::NotAFile;
    } else if (static_cast<size_t>(info.st_size) > maxBytes) {
        result.status = Status::TooLarge;
    } else {
        text.resize(static_cast<size_t>(info.st_size));
        size_t got = 0;
        // One read may return fewer bytes than asked for, so the next continues at `got`.
        while (got < text.size()) {
            ssize_t n = ::read(fd, text.data() + got, text.size() - got);
            if (n <= 0) break;
            got += static_cast<size_t>(n);
        }
        // Drops the unfilled tail when the file shrank after its size was taken.
        text.resize(got);
    }
    ::close(fd);
    return result;
}

}  // namespace platform
