#include "platform/core/Log.h"

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <regex>

namespace platform {
namespace {

struct LogState {
    std::deque<std::string> lines;
    std::FILE* file = nullptr;
    bool terminal = false;
};

LogState& State() {
    static LogState state;
    return state;
}

}  // namespace

void Log::Write(const std::string& line) {
    LogState& s = State();
    if (s.lines.size() == kKeptLines) s.lines.pop_front();
    s.lines.push_back(line);
    if (s.file) {
        std::fputs(line.c_str(), s.file);
        std::fputc('\n', s.file);
        std::fflush(s.file);
    }
    if (s.terminal) std::cerr << StripMarkup(line) << '\n';
}

void Log::Warning(const std::string& line) { Write("Warning: " + line); }

const std::deque<std::string>& Log::Lines() { return State().lines; }
void Log::Clear() { State().lines.clear(); }

bool Log::Contains(const std::string& line) { return Count(line) > 0; }

size_t Log::Count(const std::string& line) {
    auto& lines = State().lines;
    return static_cast<size_t>(std::count(lines.begin(), lines.end(), line));
}

bool Log::SetFile(const char* path) {
    LogState& s = State();
    if (s.file) std::fclose(s.file);
    s.file = nullptr;
    if (!path || !*path) return true;
    s.file = std::fopen(path, "a");
    return s.file != nullptr;
}

void Log::SetTerminal(bool on) { State().terminal = on; }

std::string Log::StripMarkup(const std::string& line) {
    static const std::regex tag("</?(color|b|i|size)(=[^>]*)?>");
    return std::regex_replace(line, tag, "");
}

}  // namespace platform
