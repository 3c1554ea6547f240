#pragma once
// One-line log output. Lines are kept verbatim (colour markup included) in
// the log file and, the most recent ones, in memory (for tests and tools);
// the terminal gets them with the markup stripped.
#include <deque>
#include <string>

namespace platform {

class Log {
public:
    static void Write(const std::string& line);
    static void Warning(const std::string& line);

    // The most recent lines, oldest first; a long session keeps only the last
    // kKeptLines so that memory stays flat however long the game runs.
    static constexpr size_t kKeptLines = 2000;
    static const std::deque<std::string>& Lines();
    static void Clear();
    static bool Contains(const std::string& line);
    static size_t Count(const std::string& line);

    // nullptr or "" closes the file.
    static bool SetFile(const char* path);
    static void SetTerminal(bool on);

    static std::string StripMarkup(const std::string& line);
};

}  // namespace platform
