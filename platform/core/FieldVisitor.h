#pragma once
// The one list of a component's fields. A component names each field once in
// Fields(FieldVisitor&); loaders, copies, dumps and validation are visitors.
#include <initializer_list>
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
    int (*valueAt)(const void* values, size_t i);  // the i-th of a field's FieldInfo::enumValues
};

// The values a numeric field accepts from content, given as an optional extra
// where the field is declared: v("count", count, FieldRange{1, 500}). For a
// vector field the range holds for each component. A field without one takes
// its kind's default (finite, and within what single-precision physics can
// place and size: see FieldRange::kDefaultMagnitude).
struct FieldRange {
    double min;
    double max;
    // Far beyond any scene, still well inside what the physics library's
    // single-precision broadphase and solver handle without overflow.
    static constexpr double kDefaultMagnitude = 1e5;
    static constexpr FieldRange Any() { return {-kDefaultMagnitude, kDefaultMagnitude}; }
    // Speeds, sizes, durations and the like that the game divides or scales by.
    static constexpr FieldRange Positive(double max = kDefaultMagnitude) { return {1e-6, max}; }
    static constexpr FieldRange NonNegative(double max = kDefaultMagnitude) { return {0, max}; }
    bool Contains(double value) const { return value >= min && value <= max; }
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
    const FieldRange* range = nullptr;  // nullptr: the kind's default
    // An enum field's values content may give (read through enumOps), or
    // nullptr when it declares a range instead (bit flags).
    const void* enumValues = nullptr;
    size_t enumValueCount = 0;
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

    // The same with the values content may give them.
    void operator()(const char* name, int& v, const FieldRange& r) { Visit(Ranged({name, FieldKind::Int, &v}, r)); }
    void operator()(const char* name, float& v, const FieldRange& r) { Visit(Ranged({name, FieldKind::Float, &v}, r)); }
    void operator()(const char* name, Vec2& v, const FieldRange& r) { Visit(Ranged({name, FieldKind::Vec2, &v}, r)); }
    void operator()(const char* name, Vec3& v, const FieldRange& r) { Visit(Ranged({name, FieldKind::Vec3, &v}, r)); }
    void operator()(const char* name, Vec4& v, const FieldRange& r) { Visit(Ranged({name, FieldKind::Vec4, &v}, r)); }
    void operator()(const char* name, std::vector<int>& v, const FieldRange& r) {
        Visit(Ranged({name, FieldKind::IntList, &v}, r));
    }
    void operator()(const char* name, std::vector<float>& v, const FieldRange& r) {
        Visit(Ranged({name, FieldKind::FloatList, &v}, r));
    }
    void operator()(const char* name, std::vector<Vec3>& v, const FieldRange& r) {
        Visit(Ranged({name, FieldKind::Vec3List, &v}, r));
    }

    template <class T>
    void operator()(const char* name, Ref<T>& v) {
        Visit({name, FieldKind::Ref, static_cast<RefBase*>(&v), &RefKindOf<T>()});
    }
    template <class T>
    void operator()(const char* name, std::vector<Ref<T>>& v) {
        Visit({name, FieldKind::RefList, &v, &RefKindOf<T>(), &RefListOps<T>()});
    }
    // An enum is declared with the values content may give, so that no other
    // int becomes one: v("gameType", gameType, {GameType::Runner, GameType::Maze}).
    template <class E>
        requires std::is_enum_v<E>
    void operator()(const char* name, E& v, std::initializer_list<E> values) {
        FieldInfo info{name, FieldKind::Enum, &v, nullptr, nullptr, &EnumOpsOf<E>()};
        info.enumValues = values.begin();
        info.enumValueCount = values.size();
        Visit(info);
    }
    // Bit flags instead give the range of their sums.
    template <class E>
        requires std::is_enum_v<E>
    void operator()(const char* name, E& v, const FieldRange& r) {
        Visit(Ranged({name, FieldKind::Enum, &v, nullptr, nullptr, &EnumOpsOf<E>()}, r));
    }
    template <class S>
        requires requires(S s, FieldVisitor& fv) { s.Fields(fv); }
    void operator()(const char* name, std::vector<S>& v) {
        Visit({name, FieldKind::StructList, &v, nullptr, &StructListOps<S>()});
    }

private:
    template <class E>
    static const EnumOps& EnumOpsOf() {
        static const EnumOps ops{
            [](const void* f) { return static_cast<int>(*static_cast<const E*>(f)); },
            [](void* f, int value) { *static_cast<E*>(f) = static_cast<E>(value); },
            [](const void* values, size_t i) { return static_cast<int>(static_cast<const E*>(values)[i]); }};
        return ops;
    }
    static FieldInfo Ranged(FieldInfo info, const FieldRange& range) {
        info.range = &range;
        return info;
    }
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
