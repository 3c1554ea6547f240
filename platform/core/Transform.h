#pragma once
// Placement of a scene object: local position, rotation and scale under its
// parent, with world getters and setters.
//
// World placement is cached. Every change of the local fields, a world set or
// a change of parent marks the transform and its subtree stale; a getter on a
// stale transform recomputes from its parent's cached placement, so a read
// costs one step of composition instead of a walk to the top. Marking stops
// at a transform already stale: a stale transform's descendants are always
// all stale, so a run of writes down a bone chain marks each bone once. The
// results are those of the walk to the last bit.
#include <cstdint>
#include <vector>

#include "platform/core/Math.h"

namespace platform {

class SceneObject;

class Transform {
public:
    explicit Transform(SceneObject& owner) : owner_(owner) {}
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    SceneObject& Owner() const { return owner_; }

    Vec3 LocalPosition() const { return localPosition_; }
    Quat LocalRotation() const { return localRotation_; }
    Vec3 LocalScale() const { return localScale_; }
    Vec3 LocalEuler() const { return ToEulerDegrees(localRotation_); }
    void SetLocalPosition(Vec3 p) {
        localPosition_ = p;
        Invalidate();
    }
    void SetLocalRotation(Quat q) {
        localRotation_ = glm::normalize(q);
        Invalidate();
    }
    void SetLocalEuler(Vec3 degrees) {
        localRotation_ = EulerDegrees(degrees);
        Invalidate();
    }
    void SetLocalScale(Vec3 s) {
        localScale_ = s;
        Invalidate();
    }

    Vec3 Position() const { return World().position; }
    Quat Rotation() const { return World().rotation; }
    Vec3 Euler() const { return ToEulerDegrees(Rotation()); }
    Vec3 LossyScale() const { return World().scale; }
    void SetPosition(Vec3 p);
    void SetRotation(Quat q);
    void SetEuler(Vec3 degrees) { SetRotation(EulerDegrees(degrees)); }

    Mat4 LocalMatrix() const;
    Mat4 WorldMatrix() const { return Matrix(); }
    Vec3 Forward() const { return Rotation() * Vec3(0, 0, 1); }
    Vec3 Right() const { return Rotation() * Vec3(1, 0, 0); }
    Vec3 Up() const { return Rotation() * Vec3(0, 1, 0); }
    Vec3 TransformPoint(Vec3 local) const { return Vec3(Matrix() * Vec4(local, 1)); }
    Vec3 InverseTransformPoint(Vec3 world) const;
    void LookAt(Vec3 worldTarget, Vec3 up = Vec3(0, 1, 0));

    // Asks for the lines a local write touches (the local fields and the
    // stale flags), so that a caller writing a dozen scattered transforms
    // waits for their misses together rather than one after another.
    void FetchForWrite() const {
        const char* first = reinterpret_cast<const char*>(&localPosition_);
        const char* last = reinterpret_cast<const char*>(&freshChild_);
        __builtin_prefetch(first, 1);
        if ((reinterpret_cast<uintptr_t>(first) ^ reinterpret_cast<uintptr_t>(last)) >= 64) __builtin_prefetch(last, 1);
    }

    // Whether a read of the world placement works it out again, from the
    // local fields and the parent's placement.
    bool WorldStale() const { return stale_; }

    SceneObject* Parent() const { return parent_; }
    // Asks for the line that names the parent, for a caller walking up from
    // many scattered objects.
    void FetchParent() const { __builtin_prefetch(&parent_); }
    // The children in order; the owner keeps them alive.
    const std::vector<SceneObject*>& Children() const { return children_; }
    SceneObject* Child(size_t i) const { return i < children_.size() ? children_[i] : nullptr; }
    size_t ChildCount() const { return children_.size(); }

private:
    friend class SceneObject;
    friend class Scene;

    // World placement, each part computed the way a walk up the parents
    // computes it: the position through the parent's matrix, the rotation and
    // scale as products of the parents' own.
    struct WorldPlacement {
        Vec3 position{0, 0, 0};
        Quat rotation{1, 0, 0, 0};
        Vec3 scale{1, 1, 1};
    };

    const WorldPlacement& World() const {
        if (stale_) Recompute();
        return world_;
    }
    // The matrix waits until it is asked for (by this transform's own
    // matrix getters or a child's recompute): most reads are of leaves, for
    // position, rotation and scale only.
    const Mat4& Matrix() const {
        if (matrixStale_) RecomputeMatrix();
        return worldMatrix_;
    }
    void Recompute() const;
    void RecomputeMatrix() const;
    // Marks this transform and its subtree stale; the check keeps a write
    // to a transform already stale at the cost of one test.
    void Invalidate() {
        if (!stale_) InvalidateSubtree();
    }
    void InvalidateSubtree();

    SceneObject& owner_;
    Vec3 localPosition_{0, 0, 0};
    Quat localRotation_{1, 0, 0, 0};
    Vec3 localScale_{1, 1, 1};
    // Position, rotation and scale wait to be recomputed; so does the
    // matrix, which has a flag of its own (stale_ implies matrixStale_).
    mutable bool stale_ = true;
    mutable bool matrixStale_ = true;
    // Whether a child may be fresh: set when a child recomputes, cleared when
    // this transform marks its children. Without it a write would look at
    // every child (each a cache miss, mostly stale already).
    mutable bool freshChild_ = false;
    // Next to the local fields: a read and a write of the same transform
    // mostly touch only these.
    mutable WorldPlacement world_;
    SceneObject* parent_ = nullptr;
    std::vector<SceneObject*> children_;
    mutable Mat4 worldMatrix_{1};
};

}  // namespace platform
