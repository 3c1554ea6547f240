#include "platform/services/AtomicFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace platform {

bool WriteFileAtomically(const std::string& path, const std::string& contents, std::string* why,
                         size_t failAfterBytes) {
    auto fail = [&](const std::string& what) {
        if (why) *why = what + " (" + std::strerror(errno) + ")";
        return false;
    };
    std::string temporary = path + ".tmp";
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return fail("cannot create " + temporary);
    size_t toWrite = contents.size() < failAfterBytes ? contents.size() : failAfterBytes;
    size_t written = 0;
    while (written < toWrite) {
        ssize_t n = ::write(fd, contents.data() + written, toWrite - written);
        if (n <= 0) break;
        written += static_cast<size_t>(n);
    }
    if (written < contents.size()) {
        ::close(fd);
        ::unlink(temporary.c_str());
        errno = ENOSPC;
        return fail("cannot write " + temporary);
    }
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        ::unlink(temporary.c_str());
        return fail("cannot flush " + temporary);
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return fail("cannot replace " + path);
    }
    return true;
}

}  // namespace platform
