#pragma once
// The persistent integer store: one human-readable JSON file of integers,
// {"Level": 3, "TutorialStep": 1}. Every write replaces the file atomically.
// A missing or corrupt file reads as empty with one warning; a corrupt file
// is kept aside (FILE.corrupt) before the first write replaces it, so
// nothing is lost.
#include <map>
#include <string>

namespace platform {

class PrefsStore {
public:
    // Opens the store at `path` ("" keeps it in memory only).
    static void Open(const std::string& path);
    static bool HasKey(const std::string& key);
    static int GetInt(const std::string& key, int fallback = 0);
    static void SetInt(const std::string& key, int value);
    static void DeleteAll();
    static const std::string& Path();
    // Called after every save that reached the file: in a browser the file
    // system lives in memory and this copies it to persistent storage.
    static void SetFlush(void (*flush)());

private:
    static void Save();
};

}  // namespace platform
