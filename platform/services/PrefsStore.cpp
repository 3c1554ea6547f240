/*
 * Holds a map of integers in memory and mirrors it to one JSON file. Open loads the file and
 * decides whether the store has a path, an empty path meaning memory only. SetInt takes the lock,
 * reads the file again, changes its key and calls Save; DeleteAll takes the lock and saves an
 * empty map. Save first copies a file marked by keepCorruptAside to a backup, then replaces it and
 * calls the flush hook. All of them share the one Store.
 */
#include "platform/services/PrefsStore.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <limits>
#include <nlohmann/json.hpp>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/core/Log.h"
#include "platform/core/RegularFile.h"
#include "platform/services/AtomicFile.h"

namespace platform {
namespace {
namespace fs = std::filesystem;

struct Store {
    std::string path;
    std::map<std::string, int> values;
    bool keepCorruptAside = false;  // the file on disk could not be read whole
};

Store& TheStore() {
    static Store store;
    return store;
}

// The hook is reached through a reference, so SetFlush assigns it and Save calls it; null means no
// hook.
void (*&Flush())() {
    static void (*flush)() = nullptr;
    return flush;
}

enum class FileState { Missing, Read, NotAFile, Unreadable };

// Reads a save file without ever blocking on it: a named pipe or a device
// given as the file is refused, not read.
FileState ReadSaveFile(const std::string& path, std::string& text, std::string& why) {
    using Status = RegularFileRead::Status;
    RegularFileRead read = ReadRegularFile(path, PrefsStore::kMaxFileBytes, text);
    switch (read.status) {
        case Status::Read:
            return FileState::Read;
        case Status::CannotOpen:
            if (read.error == ENOENT) return FileState::Missing;
            why = std::strerror(read.error);
            // open gives ENXIO for a socket, which is no file to save to.
            return read.error == ENXIO ? FileState::NotAFile : FileState::Unreadable;
        case Status::CannotStat:
            why = std::strerror(read.error);
            return FileState::Unreadable;
        case Status::NotAFile:
            why = "not a regular file";
            return FileState::NotAFile;
        case Status::TooLarge:
            why = "larger than " + std::to_string(PrefsStore::kMaxFileBytes) + " bytes";
            return FileState::Unreadable;
    }
    return FileState::Unreadable;
}

// The integers of a save file. False when the text is no JSON object; the
// keys whose values are not integers that fit an int are left out and
// named in `bad`.
bool ParseValues(const std::string& text, std::map<std::string, int>& out, std::string& bad) {
    // The false turns exceptions off: broken or empty text comes back as a discarded value.
    nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) return false;
    for (auto& [key, value] : doc.items()) {
        // The parser stores 3 as unsigned and -3 as signed, so each kind has its own range check.
        // Read as long long, 18446744073709551615 would become -1 and seem to fit.
        bool fits = value.is_number_integer() && !value.is_number_unsigned()
                        ? value.get<long long>() >= std::numeric_limits<int>::min() &&
                              value.get<long long>() <= std::numeric_limits<int>::max()
                        : value.is_number_unsigned() && value.get<unsigned long long>() <=
                                                            static_cast<unsigned long long>(std::numeric_limits<int>::max());
        if (fits) out[key] = static_cast<int>(value.get<long long>());
        else bad += (bad.empty() ? "" : ", ") + nlohmann::json(key).dump() + " (" + value.dump() + ")";
    }
    return true;
}

// Corrupt and Partly both call for a backup before the next save; Missing has nothing to keep, and
// NotAFile makes Open fail.
enum class Loaded { Missing, Whole, Partly, Corrupt, NotAFile };

// What is in the file now. `warning` says what was wrong when not Whole.
Loaded LoadValues(const std::string& path, std::map<std::string, int>& values, std::string& warning) {
    std::string text, why;
    switch (ReadSaveFile(path, text, why)) {
    case FileState::Missing: return Loaded::Missing;
    case FileState::NotAFile: warning = why; return Loaded::NotAFile;
    case FileState::Unreadable: warning = why; return Loaded::Corrupt;
    case FileState::Read: break;
    }
    std::string bad;
    if (!ParseValues(text, values, bad)) {
        warning = "expected a JSON object of integers";
        return Loaded::Corrupt;
    }
    if (bad.empty()) return Loaded::Whole;
    warning = "values that are no integer of the store's range were left out: " + bad;
    return Loaded::Partly;
}

// Holds an exclusive lock on FILE.lock while a write reads, changes and
// replaces the file, so two instances take turns.
class FileLock {
public:
    explicit FileLock(const std::string& file) {
        // The lock sits on a file of its own because a save renames a new file over the data, and
        // a lock on the old one would no longer hold anyone back.
        fd_ = ::open((file + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (fd_ >= 0) ::flock(fd_, LOCK_EX);
    }
    ~FileLock() {
        if (fd_ < 0) return;
        ::flock(fd_, LOCK_UN);
        ::close(fd_);
    }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

private:
    int fd_ = -1;
};

// Copies the unreadable file to the first free FILE.corrupt[.N].
bool KeepAside(const std::string& file, std::string& why) {
    // Tries .corrupt, then .corrupt.1 up to .corrupt.20, which makes 21 names.
    for (int n = 0; n <= PrefsStore::kMaxBackups; ++n) {
        std::string backup = file + ".corrupt" + (n == 0 ? "" : "." + std::to_string(n));
        std::error_code ec;
        // symlink_status does not follow links, so a dangling link also counts as taken.
        if (fs::exists(fs::symlink_status(backup, ec))) continue;
        fs::copy_file(file, backup, fs::copy_options::none, ec);
        if (!ec) return true;
        why = ec.message();
        return false;
    }
    why = "there are already " + std::to_string(PrefsStore::kMaxBackups + 1) + " backups of unreadable files";
    return false;
}

}  // namespace

bool PrefsStore::Open(const std::string& path, std::string* why) {
    Store& s = TheStore();
    s.path = path;
    s.values.clear();
    s.keepCorruptAside = false;
    if (path.empty()) return true;
    std::string warning;
    std::map<std::string, int> values;
    switch (LoadValues(path, values, warning)) {
    case Loaded::Missing: Log::Warning("no saved progress at " + path + "; starting fresh"); break;
    case Loaded::NotAFile:
        // Without a path, later SetInt calls stay in memory and never touch the folder or device.
        s.path.clear();
        if (why) *why = path + " cannot hold saved progress: " + warning;
        return false;
    case Loaded::Corrupt:
        Log::Warning("saved progress at " + path + " is unreadable (" + warning + "); starting fresh, the file is kept");
        // Only marked here: the copy is made by the first Save, so a session that writes nothing
        // leaves the disk alone.
        s.keepCorruptAside = true;
        break;
    case Loaded::Partly:
        Log::Warning("saved progress at " + path + ": " + warning + "; the file is kept");
        s.keepCorruptAside = true;
        s.values = std::move(values);
        break;
    case Loaded::Whole: s.values = std::move(values); break;
    }
    return true;
}

bool PrefsStore::HasKey(const std::string& key) { return TheStore().values.count(key) > 0; }

int PrefsStore::GetInt(const std::string& key, int fallback) {
    auto& values = TheStore().values;
    auto it = values.find(key);
    return it == values.end() ? fallback : it->second;
}

void PrefsStore::SetInt(const std::string& key, int value) {
    Store& s = TheStore();
    if (s.path.empty()) {
        s.values[key] = value;
        return;
    }
    FileLock lock(WriteTarget(s.path));
    // Another instance may have written since: its keys are kept, this one
    // changes only its own.
    std::map<std::string, int> onDisk;
    std::string warning;
    Loaded loaded = LoadValues(s.path, onDisk, warning);
    // With {Level: 3} in memory and {Level: 3, TutorialStep: 2} on disk, setting Level to 4 saves
    // 4 and 2. A missing or corrupt file leaves the values in memory as the base.
    if (loaded == Loaded::Whole || loaded == Loaded::Partly) s.values = std::move(onDisk);
    if (loaded == Loaded::Corrupt || loaded == Loaded::Partly) s.keepCorruptAside = true;
    s.values[key] = value;
    Save();
}

// The file is not read first, so keys written by another instance go too; it ends up holding an
// empty object and is not removed.
void PrefsStore::DeleteAll() {
    Store& s = TheStore();
    s.values.clear();
    if (s.path.empty()) return;
    FileLock lock(WriteTarget(s.path));
    Save();
}

const std::string& PrefsStore::Path() { return TheStore().path; }

// SetInt and DeleteAll hold the FileLock when they call this. Taking another here would wait
// forever, since flock treats each open of the file as a separate holder.
void PrefsStore::Save() {
    Store& s = TheStore();
    if (s.path.empty()) return;
    const std::string target = WriteTarget(s.path);
    if (s.keepCorruptAside) {
        std::error_code ec;
        std::string why;
        if (fs::exists(target, ec) && !KeepAside(target, why)) {
            // Writing now would destroy the only copy; keep the change in memory.
            Log::Warning("progress not saved: could not keep the unreadable " + s.path + " aside: " + why);
            return;
        }
        s.keepCorruptAside = false;
    }
    // An explicit object, so an empty store is written as {}; a default json would be null, which
    // ParseValues refuses.
    nlohmann::json doc = nlohmann::json::object();
    for (auto& [key, value] : s.values) doc[key] = value;
    std::string why;
    if (!WriteFileAtomically(s.path, doc.dump(2) + "\n", &why)) {
        Log::Warning("progress not saved: " + why);
        return;
    }
    if (Flush()) Flush()();
}

void PrefsStore::SetFlush(void (*flush)()) { Flush() = flush; }

}  // namespace platform
