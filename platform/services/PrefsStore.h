#pragma once
// The persistent integer store: one human-readable JSON file of integers,
// {"Level": 3, "TutorialStep": 1}. Every write replaces the file atomically.
//
// A missing or corrupt file reads as empty with one warning; a value that is
// no integer, or does not fit one, is left out with a warning. Either way the
// file on disk is kept aside (FILE.corrupt, then FILE.corrupt.1, ...: an
// earlier backup is never overwritten) before the first write replaces it,
// so nothing is lost.
//
// Two game instances may share one file: each write takes a lock (FILE.lock),
// reads what is on disk, changes its one key and writes it back, so neither
// loses the other's keys and neither sees a half-written file.
#include <map>
#include <string>

namespace platform {

class PrefsStore {
public:
    // Opens the store at `path` ("" keeps it in memory only). False, with
    // `why`, when the path is something other than a file (a folder, a
    // device, a named pipe): the store then stays in memory only.
    static bool Open(const std::string& path, std::string* why = nullptr);
    static bool HasKey(const std::string& key);
    static int GetInt(const std::string& key, int fallback = 0);
    static void SetInt(const std::string& key, int value);
    static void DeleteAll();
    static const std::string& Path();
    // Called after every save that reached the file: in a browser the file
    // system lives in memory and this copies it to persistent storage.
    static void SetFlush(void (*flush)());

    // Backups of unreadable files beyond this many are not made; the store
    // then stops writing rather than destroy a file it could not keep.
    static constexpr int kMaxBackups = 20;
    // A save file larger than this is not one of ours.
    static constexpr size_t kMaxFileBytes = 1 << 20;

private:
    static void Save();
};

}  // namespace platform
