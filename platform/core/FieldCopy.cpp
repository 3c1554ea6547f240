/*
 * Copies and re-points component fields without knowing the component's class, by running its
 * Fields list through visitors. CopyFields collects the field records of source and target and
 * pairs them by position, then copies each value according to its kind; struct lists repeat this
 * for each element. Copied references still point where the source's did until RemapReferences
 * walks the copy and swaps the targets found in the map.
 */
#include "platform/core/FieldCopy.h"

#include <vector>

namespace platform {
namespace {

// Records where each field lives, in declaration order.
class Collector : public FieldVisitor {
public:
    // The pointers lead into the visited object, so it must outlive them. Later code reads only
    // kind, ptr, listOps and enumOps; range and enumValues can point at temporaries that end with
    // the Fields call.
    std::vector<FieldInfo> fields;
    void Visit(const FieldInfo& field) override { fields.push_back(field); }
};

void CopyValue(const FieldInfo& from, const FieldInfo& to);

void CopyStructList(const FieldInfo& from, const FieldInfo& to) {
    const ListOps& ops = *from.listOps;
    size_t n = ops.size(from.ptr);
    // Resize before collecting, since growing the vector can move its elements and leave the
    // collected pointers dangling.
    ops.resize(to.ptr, n);
    for (size_t i = 0; i < n; ++i) {
        Collector src, dst;
        ops.visitElement(ops.at(from.ptr, i), src);
        ops.visitElement(ops.at(to.ptr, i), dst);
        for (size_t f = 0; f < src.fields.size() && f < dst.fields.size(); ++f) CopyValue(src.fields[f], dst.fields[f]);
    }
}

template <class T>
void Assign(const FieldInfo& from, const FieldInfo& to) {
    *static_cast<T*>(to.ptr) = *static_cast<const T*>(from.ptr);
}

// The source's kind picks the cast for both sides, so paired fields must have the same kind.
void CopyValue(const FieldInfo& from, const FieldInfo& to) {
    switch (from.kind) {
    case FieldKind::Bool: Assign<bool>(from, to); break;
    case FieldKind::Int: Assign<int>(from, to); break;
    case FieldKind::Float: Assign<float>(from, to); break;
    case FieldKind::String: Assign<std::string>(from, to); break;
    case FieldKind::Vec2: Assign<Vec2>(from, to); break;
    case FieldKind::Vec3: Assign<Vec3>(from, to); break;
    case FieldKind::Vec4: Assign<Vec4>(from, to); break;
    case FieldKind::Quat: Assign<Quat>(from, to); break;
    // The enum's type is unknown here, so the value travels as an int.
    case FieldKind::Enum: to.enumOps->set(to.ptr, from.enumOps->get(from.ptr)); break;
    case FieldKind::IntList: Assign<std::vector<int>>(from, to); break;
    case FieldKind::FloatList: Assign<std::vector<float>>(from, to); break;
    case FieldKind::StringList: Assign<std::vector<std::string>>(from, to); break;
    case FieldKind::Vec3List: Assign<std::vector<Vec3>>(from, to); break;
    case FieldKind::Ref: *static_cast<RefBase*>(to.ptr) = *static_cast<const RefBase*>(from.ptr); break;
    case FieldKind::RefList: {
        const ListOps& ops = *from.listOps;
        size_t n = ops.size(from.ptr);
        ops.resize(to.ptr, n);
        for (size_t i = 0; i < n; ++i)
            *static_cast<RefBase*>(ops.at(to.ptr, i)) = *static_cast<RefBase*>(ops.at(from.ptr, i));
        break;
    }
    case FieldKind::StructList: CopyStructList(from, to); break;
    }
}

// Passes itself into struct list elements, so references nested at any depth are reached.
class Remapper : public FieldVisitor {
public:
    explicit Remapper(const std::unordered_map<Object*, Object*>& map) : map_(map) {}
    void Visit(const FieldInfo& field) override {
        if (field.kind == FieldKind::Ref) {
            Remap(*static_cast<RefBase*>(field.ptr));
        } else if (field.kind == FieldKind::RefList) {
            for (size_t i = 0, n = field.listOps->size(field.ptr); i < n; ++i)
                Remap(*static_cast<RefBase*>(field.listOps->at(field.ptr, i)));
        } else if (field.kind == FieldKind::StructList) {
            for (size_t i = 0, n = field.listOps->size(field.ptr); i < n; ++i)
                field.listOps->visitElement(field.listOps->at(field.ptr, i), *this);
        }
    }

private:
    // Null references and targets missing from the map stay as they are, so a reference leading
    // out of the copied tree keeps its target.
    void Remap(RefBase& ref) {
        Object* target = ref.GetObject();
        if (!target) return;
        auto it = map_.find(target);
        if (it != map_.end()) ref.Set(it->second);
    }
    const std::unordered_map<Object*, Object*>& map_;
};

}  // namespace

void CopyFields(Component& source, Component& target) {
    Collector src, dst;
    source.Fields(src);
    target.Fields(dst);
    for (size_t i = 0; i < src.fields.size() && i < dst.fields.size(); ++i) CopyValue(src.fields[i], dst.fields[i]);
}

void RemapReferences(Component& c, const std::unordered_map<Object*, Object*>& map) {
    Remapper remapper(map);
    c.Fields(remapper);
}

}  // namespace platform
