/*
 * Keeps the latest lines in a circular buffer: slots fill in order, then each push overwrites the
 * oldest.
 */
#include "platform/core/LineRing.h"

namespace platform {

void LineRing::Push(std::string_view line) {
    if (capacity_ == 0) return;
    if (slots_.empty()) {
        slots_.resize(capacity_);
        for (std::string& slot : slots_) slot.reserve(lineRoom_);
    }
    size_t at;
    if (count_ < capacity_) {
        at = (first_ + count_) % capacity_;
        ++count_;
    } else {
        // With capacity 3, full and first_ at 2, the line goes into slot 2 and first_ wraps to 0.
        at = first_;
        first_ = (first_ + 1) % capacity_;
    }
    slots_[at].assign(line);
}

size_t LineRing::Count(std::string_view line) const {
    size_t n = 0;
    for (size_t i = 0; i < count_; ++i)
        if ((*this)[i] == line) ++n;
    return n;
}

}  // namespace platform
