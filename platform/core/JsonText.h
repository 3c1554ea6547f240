#pragma once
// Parsing a content or save file's text into JSON. Every failure, of any
// kind the parser knows (bad syntax, a number too big to hold, nesting too
// deep to walk safely), becomes one message with its line and column.
#include <string>

#include <nlohmann/json.hpp>

namespace platform {

// Deeper than any content file; the parsed tree is later copied and walked
// by recursive code, so depth is bounded here, before it can exhaust a stack.
inline constexpr int kMaxJsonDepth = 200;

// Parses `text` into `out`; false with `why` ("malformed JSON at line 3,
// column 7: ...") otherwise, leaving `out` null.
bool ParseJson(const std::string& text, nlohmann::json& out, std::string& why);

}  // namespace platform
