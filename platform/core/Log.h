#pragma once
// One-line log output. Lines are kept verbatim (colour markup included) in
// memory and in the log file; the terminal gets them with the markup stripped.
#include <string>
#include <vector>

namespace platform {

class Log {
public:
    static void Write(const std::string& line);
    static void Warning(const std::string& line);

    static const std::vector<std::string>& Lines();
    static void Clear();
    static bool Contains(const std::string& line);
    static size_t Count(const std::string& line);

    // nullptr or "" closes the file.
    static bool SetFile(const char* path);
    static void SetTerminal(bool on);

    static std::string StripMarkup(const std::string& line);
};

}  // namespace platform
