/*
 * Alignment is read by searching the name for a word, so "UpperLeft" gives -1 across and 1 up,
 * while "MiddleCenter" matches nothing and gives 0 both ways.
 */
#include "platform/ui/UiText.h"

namespace platform {
namespace {
bool Has(const std::string& s, const char* part) { return s.find(part) != std::string::npos; }
}  // namespace

int UiText::HorizontalAlignment() const {
    if (Has(alignment, "Left")) return -1;
    if (Has(alignment, "Right")) return 1;
    return 0;
}

int UiText::VerticalAlignment() const {
    if (Has(alignment, "Upper")) return 1;
    if (Has(alignment, "Lower")) return -1;
    return 0;
}

}  // namespace platform
