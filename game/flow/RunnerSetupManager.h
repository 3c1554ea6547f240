/*
 * Passes its settings by name to the field visitor and declares one routine, which does not change
 * them.
 */
#pragma once
// Three runner settings kept in the scene; nothing reads them.
#include "platform/core/Scene.h"

namespace game {

using namespace platform;

class RunnerSetupManager : public Component {
    THRONG_COMPONENT(RunnerSetupManager)
public:
    enum class RunnerType { Classic = 0, SplineTrack = 1 };
    enum class FlowType { Type01 = 0, Type02 = 1 };

    RunnerType type = RunnerType::Classic;
    float levelDuration = 0;
    float oneSecDistance = 0;

    void Fields(FieldVisitor& v) override {
        // Lists both RunnerType values, so a new enumerator has to be added here too.
        v("type", type, {RunnerType::Classic, RunnerType::SplineTrack});
        v("levelDuration", levelDuration);
        v("oneSecDistance", oneSecDistance);
    }
    Routine TranslationSpeedCalculation();
};

}  // namespace game
