/*
 * Gathers the JSON files to check, then sends each one to the validator of its top folder or
 * through a ContentLibrary, and returns the faults of both in one list. Gathering finishes before
 * checking starts, so a bad path is reported ahead of faults inside files. One library serves the
 * whole run, so a template it already holds as ready or refused is not read again when its own
 * file comes up.
 */
#include "platform/content/CheckContent.h"

#include <algorithm>
#include <filesystem>

#include "platform/content/ContentLibrary.h"

namespace platform {
namespace fs = std::filesystem;

namespace {

const std::string kMainScene = "scenes/main.json";

struct FileToCheck {
    fs::path disk;
    std::string shownAs;    // relative to the folder when inside it, else as given
    bool insideRoot = false;
};

// The path of `file` relative to `root`, or "" when it lies outside.
std::string RelativeInside(const fs::path& root, const fs::path& file) {
    // Compares whole path components, so /data/content2 is not taken to lie inside /data/content.
    // The root must already be canonical, because only the file is resolved here. The root itself
    // counts as outside.
    std::error_code ec;
    fs::path canonicalFile = fs::weakly_canonical(file, ec);
    auto [rootEnd, fileIt] = std::mismatch(root.begin(), root.end(), canonicalFile.begin(), canonicalFile.end());
    if (rootEnd != root.end() || fileIt == canonicalFile.end()) return "";
    return canonicalFile.lexically_relative(root).generic_string();
}

void AddJsonFiles(const fs::path& folder, const fs::path& root, const std::string& shownPrefix,
                  std::vector<FileToCheck>& out, std::vector<ContentFault>& faults) {
    std::error_code ec;
    std::vector<fs::path> found;
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file(ec) && it->path().extension() == ".json") found.push_back(it->path());
    if (ec) faults.push_back({shownPrefix, "", "cannot read the folder: " + ec.message()});
    // Directory iteration has no set order; sorting makes the faults come out in the same order on
    // each run.
    std::sort(found.begin(), found.end());
    for (const fs::path& file : found) {
        std::string inside = RelativeInside(root, file);
        // A file outside the root keeps the prefix the user typed: for the folder "extra", its
        // file a/b.json is shown as "extra/a/b.json".
        std::string shown = !inside.empty() ? inside : (fs::path(shownPrefix) / file.lexically_relative(folder)).generic_string();
        out.push_back({file, shown, !inside.empty()});
    }
}

void CheckFile(const FileToCheck& file, ContentLibrary& library, std::vector<ContentFault>& faults) {
    if (file.insideRoot) {
        // "audio/sounds.json" gives the top folder "audio". A file directly in the root has no
        // slash, so it skips the validator search and loads as a template.
        std::string top = file.shownAs.substr(0, file.shownAs.find('/'));
        bool inFolder = file.shownAs.find('/') != std::string::npos;
        if (const Assets::Validator* validator = inFolder ? Assets::FindValidator(top) : nullptr) {
            (*validator)(file.shownAs, faults);
            return;
        }
        library.Load(file.shownAs);
    } else {
        library.LoadFile(file.disk.string(), file.shownAs);
    }
    // The library keeps its faults across loads, so they are moved out after each file; otherwise
    // the next file would report them again.
    faults.insert(faults.end(), library.Faults().begin(), library.Faults().end());
    library.ClearFaults();
}

}  // namespace

std::vector<ContentFault> CheckContent(const std::string& root, const std::vector<std::string>& paths) {
    std::vector<ContentFault> faults;
    std::string previousRoot = Assets::Root();
    // Changes global state that templates and validators resolve against, so each return below has
    // to put the previous root back.
    Assets::SetRoot(root);
    std::error_code ec;
    fs::path rootPath = fs::weakly_canonical(fs::path(root), ec);
    if (ec || !fs::is_directory(rootPath, ec)) {
        faults.push_back({root, "", "the content folder does not exist"});
        Assets::SetRoot(previousRoot);
        return faults;
    }

    std::vector<FileToCheck> files;
    if (paths.empty()) {
        if (!fs::is_regular_file(rootPath / kMainScene, ec))
            faults.push_back({kMainScene, "", "missing: a content folder needs its main scene"});
        AddJsonFiles(rootPath, rootPath, "", files, faults);
    }
    for (const std::string& given : paths) {
        // A path is taken as given, or else inside the content folder.
        fs::path disk(given);
        if (!fs::exists(disk, ec) && fs::exists(rootPath / given, ec)) disk = rootPath / given;
        if (fs::is_directory(disk, ec)) {
            AddJsonFiles(disk, rootPath, given, files, faults);
        } else if (fs::is_regular_file(disk, ec)) {
            std::string inside = RelativeInside(rootPath, disk);
            files.push_back({disk, inside.empty() ? given : inside, !inside.empty()});
        } else {
            faults.push_back({given, "", "no such file or folder"});
        }
    }

    ContentLibrary library;
    for (const FileToCheck& file : files) CheckFile(file, library, faults);
    Assets::SetRoot(previousRoot);
    return faults;
}

}  // namespace platform
