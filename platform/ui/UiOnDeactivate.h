#pragma once
// A scene binding that runs a list of calls each time its own object is
// switched off (SetActive(false)): "when the count-in's text goes, the race
// starts". A parent switched off, the component disabled or the object
// destroyed do not count.
#include <vector>

#include "platform/core/Component.h"
#include "platform/ui/UiCall.h"

namespace platform {

class UiOnDeactivate : public Component {
    THRONG_COMPONENT(UiOnDeactivate)
public:
    std::vector<UiCall> onDeactivate;

    void Fields(FieldVisitor& v) override { v("onDeactivate", onDeactivate); }
    void OnDisable() override;
};

}  // namespace platform
