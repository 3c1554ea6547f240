#pragma once
// The one list of a component's fields. A component names each field once in
// Fields(FieldVisitor&); loaders, copies, dumps and validation are visitors.
#include <string>
#include <type_traits>
#include <vector>

#include "platform/core/Math.h"
#include "platform/core/Object.h"

namespace platform {

class SceneObject;
class Component;
class FieldVisitor;

enum class FieldKind {
    Bool, Int, Float, String, Vec2, Vec3, Vec4, Quat,
    Enum,        // an enum held as int through EnumOps
    IntList, FloatList, StringList, Vec3List,
    Ref,         // RefBase*, with RefKind
    RefList,     // std::vector<Ref<T>>, through ListOps and RefKind
    StructList,  // std::vector<S> where S has Fields(FieldVisitor&), through ListOps
};

// What a reference field may point at.
struct RefKind {
    const char* typeName;            // "SceneObject" or a component class name
    bool isComponent;
    // The target of type T on this object (the object itself, or its first
    // component of type T), or nullptr.
    Object* (*resolve)(SceneObject& object);
    bool (*accepts)(Object* target);
};

struct EnumOps {
    int (*get)(const void* field);
    void (*set)(void* field, int value);
};

// Type-erased access to a std::vector field.
struct ListOps {
    size_t (*size)(const void* list);
    void (*resize)(void* list, size_t n);
    void* (*at)(void* list, size_t i);  // RefBase* for ref lists, S* for structs
    void (*visitElement)(void* element, FieldVisitor& v);  // struct lists only
};

struct FieldInfo {
    const char* name;
    FieldKind kind;
    void* ptr;
    const RefKind* refKind = nullptr;
    const ListOps* listOps = nullptr;
    const EnumOps* enumOps = nullptr;
};

template <class T>
const RefKind& RefKindOf();

class FieldVisitor {
public:
    virtual ~FieldVisitor() = default;
    virtual void Visit(const FieldInfo& field) = 0;

    void operator()(const char* name, bool& v) { Visit({name, FieldKind::Bool, &v}); }
    void operator()(const char* name, int& v) { Visit({name, FieldKind::Int, &v}); }
    void operator()(const char* name, float& v) { Visit({name, FieldKind::Float, &v}); }
    void operator()(const char* name, std::string& v) { Visit({name, FieldKind::String, &v}); }
    void operator()(const char* name, Vec2& v) { Visit({name, FieldKind::Vec2, &v}); }
    void operator()(const char* name, Vec3& v) { Visit({name, FieldKind::Vec3, &v}); }
    void operator()(const char* name, Vec4& v) { Visit({name, FieldKind::Vec4, &v}); }
    void operator()(const char* name, Quat& v) { Visit({name, FieldKind::Quat, &v}); }
    void operator()(const char* name, std::vector<int>& v) { Visit({name, FieldKind::IntList, &v}); }
    void operator()(const char* name, std::vector<float>& v) { Visit({name, FieldKind::FloatList, &v}); }
    void operator()(const char* name, std::vector<std::string>& v) { Visit({name, FieldKind::StringList, &v}); }
    void operator()(const char* name, std::vector<Vec3>& v) { Visit({name, FieldKind::Vec3List, &v}); }

    template <class T>
    void operator()(const char* name, Ref<T>& v) {
        Visit({name, FieldKind::Ref, static_cast<RefBase*>(&v), &RefKindOf<T>()});
    }
    template <class T>
    void operator()(const char* name, std::vector<Ref<T>>& v) {
        Visit({name, FieldKind::RefList, &v, &RefKindOf<T>(), &RefListOps<T>()});
    }
    template <class E>
        requires std::is_enum_v<E>
    void operator()(const char* name, E& v) {
        static const EnumOps ops{
            [](const void* f) { return static_cast<int>(*static_cast<const E*>(f)); },
            [](void* f, int value) { *static_cast<E*>(f) = static_cast<E>(value); }};
        Visit({name, FieldKind::Enum, &v, nullptr, nullptr, &ops});
    }
    template <class S>
        requires requires(S s, FieldVisitor& fv) { s.Fields(fv); }
    void operator()(const char* name, std::vector<S>& v) {
        Visit({name, FieldKind::StructList, &v, nullptr, &StructListOps<S>()});
    }

private:
    template <class T>
    static const ListOps& RefListOps() {
        static const ListOps ops{
            [](const void* l) { return static_cast<const std::vector<Ref<T>>*>(l)->size(); },
            [](void* l, size_t n) { static_cast<std::vector<Ref<T>>*>(l)->resize(n); },
            [](void* l, size_t i) -> void* {
                return static_cast<RefBase*>(&(*static_cast<std::vector<Ref<T>>*>(l))[i]);
            },
            nullptr};
        return ops;
    }
    template <class S>
    static const ListOps& StructListOps() {
        static const ListOps ops{
            [](const void* l) { return static_cast<const std::vector<S>*>(l)->size(); },
            [](void* l, size_t n) { static_cast<std::vector<S>*>(l)->resize(n); },
            [](void* l, size_t i) -> void* { return &(*static_cast<std::vector<S>*>(l))[i]; },
            [](void* e, FieldVisitor& fv) { static_cast<S*>(e)->Fields(fv); }};
        return ops;
    }
};

}  // namespace platform
