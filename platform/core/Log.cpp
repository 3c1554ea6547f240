#include "platform/core/Log.h"

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <string_view>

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

namespace {

// The length of the markup tag at `at` (<b>, </color>, <color=#5fe769>,
// <size=40> and the like: b, i, color or size, with an optional value), or 0.
size_t MarkupTagLength(const std::string& line, size_t at) {
    size_t i = at + 1;
    if (i < line.size() && line[i] == '/') ++i;
    for (std::string_view name : {"color", "b", "i", "size"}) {
        if (line.compare(i, name.size(), name) != 0) continue;
        size_t end = i + name.size();
        if (end < line.size() && line[end] == '>') return end + 1 - at;
        if (end < line.size() && line[end] == '=') {
            size_t close = line.find('>', end);
            if (close != std::string::npos) return close + 1 - at;
        }
    }
    return 0;
}

}  // namespace

std::string Log::StripMarkup(const std::string& line) {
    std::string out;
    out.reserve(line.size());
    for (size_t i = 0; i < line.size();) {
        size_t tag = line[i] == '<' ? MarkupTagLength(line, i) : 0;
        if (tag) {
            i += tag;
        } else {
            out += line[i++];
        }
    }
    return out;
}

}  // namespace platform
