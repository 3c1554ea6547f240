/*
 * Parses JSON in two passes over the same text. The first builds nothing and finds syntax errors,
 * numbers out of range and excessive nesting; the second builds the tree only if the first went
 * through. A failure in the first pass yields an offset counted from 1, which is turned into a
 * line and column for the message.
 */
#include "platform/core/JsonText.h"

#include <sstream>

namespace platform {
namespace {
using nlohmann::json;

// Walks the text without building anything, to find where and why it is
// refused: the parser's own exceptions do not all carry a position.
class FaultFinder : public nlohmann::json_sax<json> {
public:
    // Returning true tells the parser to go on; values need no check of their own.
    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool start_object(std::size_t) override { return Enter(); }
    bool key(string_t&) override { return true; }
    bool end_object() override { return Leave(); }
    bool start_array(std::size_t) override { return Enter(); }
    bool end_array() override { return Leave(); }
    // Returning false ends the walk, so the first error is the one kept.
    bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& e) override {
        Fail(position, Detail(e.what()));
        return false;
    }

    std::size_t position = 0;
    std::string why;

private:
    // False at the 201st open bracket, which stops the parser without a parse_error call and so
    // leaves `why` empty.
    bool Enter() { return ++depth_ <= kMaxJsonDepth; }
    bool Leave() {
        --depth_;
        return true;
    }
    void Fail(std::size_t at, const std::string& detail) {
        position = at;
        why = detail;
    }
    // "[json.exception.parse_error.101] parse error at line 1, column 2:
    // syntax error ..." -> "syntax error ..."
    static std::string Detail(const std::string& what) {
        // If the expected markers are missing, the text is kept as far as it was trimmed.
        std::string detail = what;
        size_t bracket = detail.find("] ");
        if (bracket != std::string::npos) detail = detail.substr(bracket + 2);
        size_t at = detail.find("parse error");
        size_t colon = at == std::string::npos ? std::string::npos : detail.find(": ", at);
        if (colon != std::string::npos) detail = detail.substr(colon + 2);
        return detail;
    }
    int depth_ = 0;
};

// The offset (counted from 1) of the first bracket nested too deep.
std::size_t TooDeepAt(const std::string& text) {
    // Counts as Enter does, but from the raw text, because the walk's callbacks receive no offset.
    // Brackets inside strings add no depth.
    int depth = 0;
    bool inString = false, escaped = false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (inString) {
            // The character after a backslash is skipped, so \" does not end the string.
            if (escaped) escaped = false;
            else if (c == '\\') escaped = true;
            else if (c == '"') inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > kMaxJsonDepth) return i + 1;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return text.size();
}

std::string LineAndColumn(const std::string& text, std::size_t position) {
    size_t end = std::min(position > 0 ? position - 1 : 0, text.size());
    size_t line = 1, lineStart = 0;
    for (size_t i = 0; i < end; ++i)
        if (text[i] == '\n') {
            ++line;
            lineStart = i + 1;
        }
    std::ostringstream s;
    s << "line " << line << ", column " << (end - lineStart + 1);
    return s.str();
}

}  // namespace

bool ParseJson(const std::string& text, json& out, std::string& why) {
    out = nullptr;
    FaultFinder finder;
    bool clean = false;
    try {
        clean = json::sax_parse(text, &finder);
    } catch (const json::exception& e) {
        finder.why = e.what();
    }
    // An empty reason tells a depth stop from a syntax error.
    if (!clean && finder.why.empty()) {  // stopped by the depth bound
        finder.position = TooDeepAt(text);
        finder.why = "nested more than " + std::to_string(kMaxJsonDepth) + " levels deep";
    }
    if (!clean) {
        why = "malformed JSON at " + LineAndColumn(text, finder.position) + ": " + finder.why;
        return false;
    }
    try {
        out = json::parse(text);
    } catch (const json::exception& e) {  // not expected once the walk above passed
        why = std::string("malformed JSON: ") + e.what();
        out = nullptr;
        return false;
    }
    return true;
}

}  // namespace platform
