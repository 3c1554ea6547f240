#pragma once
// One-line log output. Lines are kept verbatim (colour markup included) in
// the log file and, the most recent ones, in memory (for tests and tools);
// the terminal gets them with the markup stripped. Keeping a line in memory
// takes nothing from the heap (see LineRing), so the lines a game writes at
// every death cost no allocation when nobody is shown them.
#include <string>
#include <string_view>

#include "platform/core/LineRing.h"

namespace platform {

class Log {
public:
    static void Write(std::string_view line);
    static void Warning(const std::string& line);

    // The most recent lines, oldest first; a long session keeps only the last
    // kKeptLines so that memory stays flat however long the game runs.
    static constexpr size_t kKeptLines = 2000;
    // Room for a line of ordinary length in each kept slot; a longer line
    // takes room of its own, once per slot.
    static constexpr size_t kLineRoom = 120;
    static const LineRing& Lines();
    static void Clear();
    static bool Contains(std::string_view line);
    static size_t Count(std::string_view line);

    // nullptr or "" closes the file.
    static bool SetFile(const char* path);
    static void SetTerminal(bool on);

    static std::string StripMarkup(std::string_view line);
};

}  // namespace platform
