#pragma once
// Base of everything a weak reference can point at, and the weak reference.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>
#include <vector>

namespace platform {

class Object;
class SceneObject;

// Shared by an object and every reference to it; the object clears it when it
// goes, so references read empty from then on. The last of them to go frees
// it.
struct ObjectHandle {
    Object* target = nullptr;
    std::uint32_t holders = 0;
};

// Shared ownership of a handle. Scene objects, components and references to
// them live on one thread (the scene's), so the count is a plain integer: a
// reference copied or dropped costs an increment, not a locked one.
class HandlePtr {
public:
    HandlePtr() = default;
    explicit HandlePtr(ObjectHandle* handle) : handle_(handle) { Hold(); }
    HandlePtr(const HandlePtr& other) : handle_(other.handle_) { Hold(); }
    HandlePtr(HandlePtr&& other) noexcept : handle_(other.handle_) { other.handle_ = nullptr; }
    HandlePtr& operator=(const HandlePtr& other) {
        if (handle_ != other.handle_) {
            ObjectHandle* old = handle_;
            handle_ = other.handle_;
            Hold();
            Drop(old);
        }
        return *this;
    }
    HandlePtr& operator=(HandlePtr&& other) noexcept {
        if (this != &other) {
            Drop(handle_);
            handle_ = other.handle_;
            other.handle_ = nullptr;
        }
        return *this;
    }
    ~HandlePtr() { Drop(handle_); }

    ObjectHandle* get() const { return handle_; }
    ObjectHandle* operator->() const { return handle_; }
    explicit operator bool() const { return handle_ != nullptr; }
    void reset() {
        Drop(handle_);
        handle_ = nullptr;
    }

    // A new handle, held once by the returned pointer.
    static HandlePtr Make();

private:
    void Hold() const {
        if (handle_) ++handle_->holders;
    }
    static void Drop(ObjectHandle* handle) {
        if (handle && --handle->holders == 0) Free(handle);
    }
    static void Free(ObjectHandle* handle) noexcept;

    ObjectHandle* handle_ = nullptr;
};

class Object {
public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    // Scene objects and components are made and freed all game long (a
    // ragdoll is three dozen components made at a death); their memory comes
    // from the block pool and goes back to it. A virtual destructor hands
    // delete the size of the class actually made.
    static void* operator new(std::size_t size);
    static void operator delete(void* block, std::size_t size) noexcept;
    // Over-aligned classes keep the heap's aligned forms.
    static void* operator new(std::size_t size, std::align_val_t align) { return ::operator new(size, align); }
    static void operator delete(void* block, std::size_t, std::align_val_t align) noexcept {
        ::operator delete(block, align);
    }

    const HandlePtr& Handle() const { return handle_; }
    // The scene object this is, or the one it hangs on.
    virtual SceneObject* OwnerObject() = 0;

private:
    HandlePtr handle_;
};

class RefBase {
public:
    RefBase() = default;
    explicit RefBase(Object* target) { Set(target); }

    Object* GetObject() const { return handle_ ? handle_->target : nullptr; }
    void Set(Object* target) {
        if (target) handle_ = target->Handle(); else handle_.reset();
    }
    void Reset() { handle_.reset(); }
    explicit operator bool() const { return GetObject() != nullptr; }
    // The shared slot, for asking the cache for it ahead of a read.
    const void* Slot() const { return handle_.get(); }

private:
    HandlePtr handle_;
};

// A weak handle to a scene object or a component; `!ref` once it is destroyed.
template <class T>
class Ref : public RefBase {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target) : RefBase(target) {}

    T* Get() const { return static_cast<T*>(GetObject()); }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return GetObject() != nullptr; }
    bool operator==(const Ref& other) const { return GetObject() == other.GetObject(); }
    bool operator==(const T* other) const { return Get() == other; }
};

// Takes every reference to `target`, a live object, out of `list`, keeping the
// order of the rest. Every reference to a live object holds its one slot, so
// entries are told by their slot without following them (a long list of
// references to scattered objects is a cache miss per entry otherwise).
template <class T, class Alloc>
void EraseReferencesTo(std::vector<Ref<T>, Alloc>& list, const T& target) {
    const void* slot = target.Handle().get();
    list.erase(std::remove_if(list.begin(), list.end(), [slot](const Ref<T>& r) { return r.Slot() == slot; }),
               list.end());
}

}  // namespace platform
