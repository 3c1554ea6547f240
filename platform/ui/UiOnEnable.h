#pragma once
// A scene binding that runs a list of calls each time its object becomes
// active: "when the win screen's next button shows, play the confetti".
#include <vector>

#include "platform/core/Component.h"
#include "platform/ui/UiCall.h"

namespace platform {

class UiOnEnable : public Component {
    THRONG_COMPONENT(UiOnEnable)
public:
    std::vector<UiCall> onEnable;

    void Fields(FieldVisitor& v) override { v("onEnable", onEnable); }
    void OnEnable() override;
};

}  // namespace platform
