/*
 * Turns content-relative names into file paths, reads those files whole as text, and formats the
 * messages that say what is wrong in them. Reading goes through Resolve, so a name that leads out
 * of the root folder is refused before a file is opened. The root folder and the validator table
 * are shared by the whole process without a lock.
 */
#include "platform/core/Assets.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace platform {
namespace fs = std::filesystem;
namespace {
std::string& RootDir() {
    static std::string root = "content";
    return root;
}
// Built on the first call, so a static initializer in another source file can already register a
// validator.
std::map<std::string, Assets::Validator>& Validators() {
    static std::map<std::string, Assets::Validator> validators;
    return validators;
}
}  // namespace

namespace {
constexpr size_t kMaxQuoted = 80;

void AppendEscaped(std::string& out, char c) {
    static const char* hex = "0123456789abcdef";
    switch (c) {
    case '\n': out += "\\n"; break;
    case '\r': out += "\\r"; break;
    case '\t': out += "\\t"; break;
    default:
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
            out += "\\u00";
            out += hex[(c >> 4) & 0xf];
            out += hex[c & 0xf];
        } else {
            out += c;
        }
    }
}

// Backslashes pass through as they are, so text that Quoted has escaped is not escaped a second
// time.
std::string OneLine(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) AppendEscaped(out, c);
    return out;
}
}  // namespace

std::string ContentFault::Line() const {
    return OneLine(file + ": " + (path.empty() ? "/" : path) + ": " + message);
}

std::string Quoted(const std::string& text) {
    std::string out = "\"";
    // The limit counts input bytes before escaping: 81 bytes give the first 80, then the closing
    // quote and three dots.
    size_t n = std::min(text.size(), kMaxQuoted);
    for (size_t i = 0; i < n; ++i) {
        if (text[i] == '"' || text[i] == '\\') out += '\\';
        AppendEscaped(out, text[i]);
    }
    out += text.size() > kMaxQuoted ? "\"..." : "\"";
    return out;
}

std::string JsonPointer(const std::string& base, const std::string& key) {
    std::string escaped;
    // The key a/b~c becomes a~1b~0c; going one character at a time keeps the ~ of a new ~1 from
    // being escaped again.
    for (char c : key) {
        if (c == '~') escaped += "~0";
        else if (c == '/') escaped += "~1";
        else escaped += c;
    }
    return base + "/" + escaped;
}

std::string JsonPointer(const std::string& base, size_t index) { return base + "/" + std::to_string(index); }

void Assets::SetRoot(const std::string& directory) { RootDir() = directory; }
const std::string& Assets::Root() { return RootDir(); }

std::optional<std::string> Assets::Resolve(const std::string& relative, std::string* why) {
    auto fail = [&](const std::string& reason) -> std::optional<std::string> {
        if (why) *why = reason;
        return std::nullopt;
    };
    if (relative.empty()) return fail("an empty name");
    fs::path rel(relative);
    if (rel.is_absolute() || rel.has_root_name()) return fail(Quoted(relative) + " is not a name inside the content folder");
    for (const auto& part : rel)
        if (part == "..") return fail(Quoted(relative) + " would leave the content folder");
    std::error_code ec;
    // Canonical paths have symbolic links followed, so the comparison below sees where a link
    // really leads.
    fs::path root = fs::weakly_canonical(fs::path(RootDir()), ec);
    fs::path full = fs::weakly_canonical(root / rel, ec);
    if (ec) return fail(Quoted(relative) + " cannot be read");
    // Compares whole path parts: /a/content against /a/content2/x stops at content, so a sibling
    // folder sharing the prefix is refused.
    auto [rootEnd, fullIt] = std::mismatch(root.begin(), root.end(), full.begin(), full.end());
    if (rootEnd != root.end()) return fail(Quoted(relative) + " would leave the content folder");
    if (!fs::is_regular_file(full, ec)) return fail(Quoted(relative) + " does not exist");
    return full.string();
}

bool Assets::ReadText(const std::string& relative, std::string& out, std::string* why) {
    auto path = Resolve(relative, why);
    if (!path) return false;
    std::ifstream in(*path, std::ios::binary);
    if (!in) {
        if (why) *why = Quoted(relative) + " cannot be read";
        return false;
    }
    std::ostringstream s;
    s << in.rdbuf();
    out = s.str();
    return true;
}

void Assets::AddValidator(const std::string& topFolder, Validator validator) {
    Validators()[topFolder] = std::move(validator);
}

// The pointer stays valid while other folders are added, since map nodes do not move.
const Assets::Validator* Assets::FindValidator(const std::string& topFolder) {
    auto it = Validators().find(topFolder);
    return it == Validators().end() ? nullptr : &it->second;
}

}  // namespace platform
