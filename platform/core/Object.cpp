#include "platform/core/Object.h"

#include "platform/core/BlockPool.h"

namespace platform {

// The handle outlives the object while references to it remain; it comes
// from the pool too, so a reference dropped later gives its block back.
Object::Object() : handle_(std::allocate_shared<ObjectHandle>(PoolAllocator<ObjectHandle>())) { handle_->target = this; }

Object::~Object() { handle_->target = nullptr; }

void* Object::operator new(std::size_t size) { return BlockPool::Allocate(size); }

void Object::operator delete(void* block, std::size_t size) noexcept { BlockPool::Free(block, size); }

}  // namespace platform
