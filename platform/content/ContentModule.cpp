/*
 * Defines the module's registration hook with an empty body, so calling it changes nothing.
 */
#include "platform/content/ContentModule.h"

namespace platform {

void RegisterContentComponents() {}

}  // namespace platform
