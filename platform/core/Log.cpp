/*
 * Sends each line to the in-memory ring and, when they are switched on, to a file and the
 * terminal. One shared state holds all three, so settings apply to every later Write.
 */
#include "platform/core/Log.h"

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <string_view>

namespace platform {
namespace {

struct LogState {
    LineRing lines{Log::kKeptLines, Log::kLineRoom};
    std::FILE* file = nullptr;
    bool terminal = false;
};

LogState& State() {
    static LogState state;
    return state;
}

}  // namespace

void Log::Write(std::string_view line) {
    LogState& s = State();
    s.lines.Push(line);
    if (s.file) {
        std::fwrite(line.data(), 1, line.size(), s.file);
        std::fputc('\n', s.file);
        // Flushing per line hands it to the system at once, so it is not lost in the buffer if the
        // program crashes.
        std::fflush(s.file);
    }
    if (s.terminal) std::cerr << StripMarkup(line) << '\n';
}

void Log::Warning(const std::string& line) { Write("Warning: " + line); }

const LineRing& Log::Lines() { return State().lines; }
void Log::Clear() { State().lines.Clear(); }

// Matches whole lines still in the ring, markup included, not parts of a line.
bool Log::Contains(std::string_view line) { return Count(line) > 0; }

size_t Log::Count(std::string_view line) { return State().lines.Count(line); }

bool Log::SetFile(const char* path) {
    LogState& s = State();
    // The old file is closed first, so a failed open leaves no file logging at all.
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
size_t MarkupTagLength(std::string_view line, size_t at) {
    size_t i = at + 1;
    if (i < line.size() && line[i] == '/') ++i;
    for (std::string_view name : {"color", "b", "i", "size"}) {
        // A name counts only when '>' or '=' follows, so "<bold>" is not taken for "<b>". Here i
        // is at most line.size(), which compare accepts.
        if (line.compare(i, name.size(), name) != 0) continue;
        size_t end = i + name.size();
        // For "</b>" at 0, i is 2 and end is 3, giving length 4.
        if (end < line.size() && line[end] == '>') return end + 1 - at;
        if (end < line.size() && line[end] == '=') {
            size_t close = line.find('>', end);
            if (close != std::string_view::npos) return close + 1 - at;
        }
    }
    return 0;
}

}  // namespace

std::string Log::StripMarkup(std::string_view line) {
    std::string out;
    out.reserve(line.size());
    for (size_t i = 0; i < line.size();) {
        // A '<' that starts no known tag is copied as text, so "a < b" comes through unchanged.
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
