/*
 * Writes new contents to a temporary next to the real target, flushes it and renames it over the
 * target. A failure before the rename leaves the old file untouched, and its reason goes to `why`
 * with the text of errno.
 */
#include "platform/services/AtomicFile.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

namespace platform {

std::string WriteTarget(const std::string& path) {
    std::error_code ec;
    // A path that does not exist is no symlink, so a first save gets its own path back.
    if (!std::filesystem::is_symlink(path, ec)) return path;
    std::filesystem::path target = std::filesystem::weakly_canonical(path, ec);
    return ec ? path : target.string();
}

bool WriteFileAtomically(const std::string& path, const std::string& contents, std::string* why,
                         size_t failAfterBytes) {
    auto fail = [&](const std::string& what) {
        if (why) *why = what + " (" + std::strerror(errno) + ")";
        return false;
    };
    // A symlinked file keeps its link: the file it points at is replaced.
    const std::string target = WriteTarget(path);
    // Named by process and call, so two writers never share a temporary.
    static std::atomic<unsigned> calls{0};
    std::string temporary = target + ".tmp." + std::to_string(::getpid()) + "." + std::to_string(calls++);
    // O_EXCL refuses an existing name, so a leftover temporary is never written into.
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return fail("cannot create " + temporary);
    // With 10 bytes and failAfterBytes 4, 4 are written and the check after the loop fails the
    // save.
    size_t toWrite = contents.size() < failAfterBytes ? contents.size() : failAfterBytes;
    size_t written = 0;
    while (written < toWrite) {
        // write may take fewer bytes than asked, so each round goes on from `written`.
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
    if (std::rename(temporary.c_str(), target.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return fail("cannot replace " + target);
    }
    return true;
}

}  // namespace platform
