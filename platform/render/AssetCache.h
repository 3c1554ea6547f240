#pragma once
// Content read once by name and kept for the run. A name that cannot be
// loaded logs its first fault line once and stays nullptr, so a missing file
// is not read again every time it is asked for.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Assets.h"
#include "platform/core/Log.h"

namespace platform {

template <class T>
using AssetCache = std::map<std::string, std::unique_ptr<T>>;

// The kept `name`; on first use, whatever `load(T&, faults)` makes of it.
template <class T, class Load>
const T* LoadOnce(AssetCache<T>& cache, const std::string& name, Load load) {
    auto found = cache.find(name);
    if (found != cache.end()) return found->second.get();
    auto asset = std::make_unique<T>();
    std::vector<ContentFault> faults;
    if (!load(*asset, faults)) {
        Log::Warning(faults.empty() ? name + ": cannot be read" : faults.front().Line());
        asset.reset();
    }
    const T* result = asset.get();
    cache[name] = std::move(asset);
    return result;
}

}  // namespace platform
