#pragma once
// The browser's persistent storage for the saved progress. The page mounts
// it at Folder() and loads it before the game starts; Flush() copies the
// in-memory files back after each save. Elsewhere files are already
// lasting and Flush() does nothing.
namespace platform {

class BrowserStorage {
public:
    static const char* Folder() { return "/persistent"; }
    static void Flush();
};

}  // namespace platform
