#pragma once
// Component classes by their content name, for loaders and `throng check`.
// Each module registers its classes in one function (RegisterXxxComponents).
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Component.h"

namespace platform {

class ComponentRegistry {
public:
    using Factory = std::unique_ptr<Component> (*)();

    template <class T>
    static void Add() {
        AddFactory(T::kTypeName, [] { return std::unique_ptr<Component>(std::make_unique<T>()); });
    }
    static void AddFactory(const std::string& name, Factory factory);
    static std::unique_ptr<Component> Create(const std::string& name);
    static bool Has(const std::string& name);
    static std::vector<std::string> Names();
};

}  // namespace platform
