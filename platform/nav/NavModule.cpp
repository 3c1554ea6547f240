#include "platform/nav/NavModule.h"

#include <cfloat>

#include "platform/content/FieldRanges.h"
#include "platform/core/ComponentRegistry.h"
#include "platform/nav/NavAgent.h"
#include "platform/nav/NavSurface.h"

namespace platform {

void RegisterNavComponents() {
    ComponentRegistry::Add<NavSurface>();
    ComponentRegistry::Add<NavAgent>();
    // Negative speeds, sizes or rates have no meaning for an agent; content
    // that gives them is refused when it loads.
    for (const char* field : {"speed", "radius", "stoppingDistance", "acceleration", "angularSpeed"})
        FieldRanges::Add(NavAgent::kTypeName, field, 0, FLT_MAX);
}

}  // namespace platform
