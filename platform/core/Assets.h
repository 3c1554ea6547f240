#pragma once
// The content folder and the faults found in it. Every module that reads a
// content file reports what is wrong as a ContentFault: the file, the JSON
// path inside it and what was expected. Names resolve only inside the folder.
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace platform {

struct ContentFault {
    std::string file;     // relative to the content folder
    std::string path;     // JSON pointer inside the file ("/objects/2/components/0/myHealth"), or ""
    std::string message;  // what was expected
    // "file: path: message", the one line `throng check` prints; control
    // characters from the file are escaped, so a fault is always one line.
    std::string Line() const;
};

// A string from content as a message shows it: in double quotes, escaped as
// JSON escapes it, cut short when long ("\"Gate\\nA\"").
std::string Quoted(const std::string& text);

// A ContentFault's path one level down: "/children/2" + "components" ->
// "/children/2/components", with '~' and '/' in a key escaped.
std::string JsonPointer(const std::string& base, const std::string& key);
std::string JsonPointer(const std::string& base, size_t index);

class Assets {
public:
    static void SetRoot(const std::string& directory);
    static const std::string& Root();

    // The file path of a content-relative name ("rigs/humanoid.json"); empty
    // with `why` set when the name is absolute, would leave the folder, or
    // the file does not exist.
    static std::optional<std::string> Resolve(const std::string& relative, std::string* why = nullptr);
    static bool ReadText(const std::string& relative, std::string& out, std::string* why = nullptr);

    // A validator checks one content file of its kind; `throng check` runs the
    // validator of a file's top folder ("rigs", "animation", ...) on it.
    using Validator = std::function<void(const std::string& relativeFile, std::vector<ContentFault>& faults)>;
    static void AddValidator(const std::string& topFolder, Validator validator);
    static const Validator* FindValidator(const std::string& topFolder);
};

}  // namespace platform
