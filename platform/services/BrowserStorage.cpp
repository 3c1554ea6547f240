#include "platform/services/BrowserStorage.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

namespace platform {

// The copy runs in the background; the page counts copies begun and
// finished (Module.throngFlushesBegun, Module.throngFlushes), so that a test
// can wait for every save to be kept before it reloads.
void BrowserStorage::Flush() {
#ifdef __EMSCRIPTEN__
    EM_ASM({
        Module.throngFlushesBegun = (Module.throngFlushesBegun || 0) + 1;
        FS.syncfs(false, function(error) {
            if (error) console.error("progress not kept in the browser: " + error);
            Module.throngFlushes = (Module.throngFlushes || 0) + 1;
        });
    });
#endif
}

}  // namespace platform
