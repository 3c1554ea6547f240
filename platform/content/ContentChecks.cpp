/*
 * Keeps one process-wide list of named checks and runs them over a content library, letting each
 * append to the caller's faults.
 */
#include "platform/content/ContentChecks.h"

#include <algorithm>
#include <utility>

namespace platform {
namespace {
struct NamedCheck {
    std::string name;
    ContentChecks::Check check;
};
// A function-local static is built on first use, so checks can be added even during static
// initialisation.
std::vector<NamedCheck>& Checks() {
    static std::vector<NamedCheck> checks;
    return checks;
}
}  // namespace

void ContentChecks::Add(const std::string& name, Check check) {
    for (auto& c : Checks())
        if (c.name == name) {
            // Replacing in place keeps the check's position in the running order.
            c.check = std::move(check);
            return;
        }
    Checks().push_back({name, std::move(check)});
}

void ContentChecks::Remove(const std::string& name) {
    auto& checks = Checks();
    checks.erase(std::remove_if(checks.begin(), checks.end(), [&](const NamedCheck& c) { return c.name == name; }),
                 checks.end());
}

void ContentChecks::Run(const ContentLibrary& library, std::vector<ContentFault>& faults) {
    // A copy, so a check that registers another does not invalidate the walk.
    std::vector<NamedCheck> checks = Checks();
    for (auto& c : checks) c.check(library, faults);
}

}  // namespace platform
