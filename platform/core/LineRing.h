#pragma once
// The last N lines of text, oldest first. Each slot is a string made with
// room for a line of ordinary length when the ring is first written, and a
// new line is copied into the slot of the oldest, so keeping a line takes
// nothing from the heap unless it is longer than any that slot held before.
// Read like a standard container (size, [], front, back), as the log's
// readers do.
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class LineRing {
public:
    LineRing(size_t capacity, size_t lineRoom) : capacity_(capacity), lineRoom_(lineRoom) {}

    void Push(std::string_view line);
    void Clear() { first_ = count_ = 0; }

    size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    // i = 0 is the oldest line kept.
    const std::string& operator[](size_t i) const { return slots_[(first_ + i) % capacity_]; }
    const std::string& front() const { return (*this)[0]; }
    const std::string& back() const { return (*this)[count_ - 1]; }
    size_t Count(std::string_view line) const;

private:
    size_t capacity_;
    size_t lineRoom_;
    std::vector<std::string> slots_;
    size_t first_ = 0;
    size_t count_ = 0;
};

}  // namespace platform
