#include "platform/core/Object.h"

namespace platform {

Object::Object() : handle_(std::make_shared<ObjectHandle>()) { handle_->target = this; }

Object::~Object() { handle_->target = nullptr; }

}  // namespace platform
