#pragma once
// Setup requirements of game modules that the field types alone cannot state
// ("a gate's positions has five children"). They run after every load of the
// content library and in CheckContent, and report faults that name the file
// and JSON path of the object involved (ContentLibrary::FaultAt).
#include <functional>
#include <string>
#include <vector>

#include "platform/core/Assets.h"

namespace platform {

class ContentLibrary;

class ContentChecks {
public:
    using Check = std::function<void(const ContentLibrary&, std::vector<ContentFault>&)>;

    // A check of the same name replaces the earlier one.
    static void Add(const std::string& name, Check check);
    static void Remove(const std::string& name);
    // Runs every check, in the order they were first added.
    static void Run(const ContentLibrary& library, std::vector<ContentFault>& faults);
};

}  // namespace platform
