#include "platform/core/Object.h"

#include "platform/core/BlockPool.h"

namespace platform {

// The handle outlives the object while references to it remain; it comes
// from the pool too, so a reference dropped later gives its block back.
Object::Object() : handle_(HandlePtr::Make()) { handle_->target = this; }

Object::~Object() { handle_->target = nullptr; }

HandlePtr HandlePtr::Make() { return HandlePtr(new (BlockPool::Allocate(sizeof(ObjectHandle))) ObjectHandle); }

void HandlePtr::Free(ObjectHandle* handle) noexcept {
    handle->~ObjectHandle();
    BlockPool::Free(handle, sizeof(ObjectHandle));
}

void* Object::operator new(std::size_t size) { return BlockPool::Allocate(size); }

void Object::operator delete(void* block, std::size_t size) noexcept { BlockPool::Free(block, size); }

}  // namespace platform
