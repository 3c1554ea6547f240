#pragma once
// The platform at the end of every track: drives the progress bar while the
// leader runs, and starts the finish run when the leader arrives.
#include <vector>

#include "platform/core/Scene.h"

namespace platform {
class Collider;
class MeshRenderer;
}  // namespace platform

namespace game {

using namespace platform;

class FinishPlatform : public Component {
    THRONG_COMPONENT(FinishPlatform)
public:
    Ref<SceneObject> gatePositions;
    Ref<SceneObject> flags;
    std::vector<Ref<SceneObject>> personList;
    Ref<MeshRenderer> _myMesh;

    void Fields(FieldVisitor& v) override;
    void OnStart() override;
    void OnLateFrame() override;
    void OnTriggerEnter(Collider& other) override;

    Routine OpenPerson();
};

}  // namespace game
