/*
 * Shows the leader's progress towards this platform on the level bar, then hands over to the
 * finish sequence when a collider tagged "Player" enters. The handover hides the in-game screen
 * and the platform's mesh, and runs the leader's Finish routine on this component with the gate
 * positions and a reference back to the platform. OpenPerson is a separate routine that reveals
 * the figures.
 */
#include "game/track/FinishPlatform.h"

#include "game/flow/LevelManager.h"
#include "game/player/PlayerDisplay.h"
#include "game/presentation/CanvasManager.h"
#include "platform/physics/Collider.h"
#include "platform/render/MeshRenderer.h"
#include "platform/tween/Tween.h"
#include "platform/ui/UiImage.h"

namespace game {

void FinishPlatform::Fields(FieldVisitor& v) {
    v("gatePositions", gatePositions);
    v("flags", flags);
    v("personList", personList);
    v("_myMesh", _myMesh);
}

void FinishPlatform::OnStart() { LevelManager::instance->AddToLevel(Owner()); }

void FinishPlatform::OnLateFrame() {
    CanvasManager* canvas = CanvasManager::instance.Get();
    SceneObject* leader = LevelManager::instance->player.Get();
    float platformZ = Owner().transform.Position().z;
    // A platform at or behind z 0 is skipped, which also rules out dividing by zero below.
    if (!canvas || !canvas->levelSliderImage || !leader || platformZ <= 0) return;
    // Progress is measured from world z 0: a leader at 30 with the platform at 120 fills 0.25.
    canvas->levelSliderImage->SetFillAmount(leader->transform.Position().z / platformZ);
}

void FinishPlatform::OnTriggerEnter(Collider& other) {
    if (!other.Owner().CompareTag("Player")) return;
    if (CanvasManager::instance && CanvasManager::instance->inGameRect)
        CanvasManager::instance->inGameRect->SetActive(false);
    if (_myMesh) _myMesh->SetEnabled(false);
    if (auto* leader = other.Owner().GetComponent<PlayerDisplay>())
        StartRoutine(*this, leader->Finish(gatePositions, Ref<FinishPlatform>(this)));
}

Routine FinishPlatform::OpenPerson() {
    if (flags) Tween::LocalMove(*flags, {0, 0, 0}, 1.0f);
    // The routine pauses between figures, so it walks a copy; a change to personList meanwhile
    // cannot upset the loop.
    std::vector<Ref<SceneObject>> figures = personList;
    for (auto& figure : figures) {
        if (figure) {
            // Read before the scale is zeroed, because it is the size the figure grows back to.
            Vec3 scale = figure->transform.LocalScale();
            figure->transform.SetLocalScale({0, 0, 0});
            figure->SetActive(true);
            Tween::LocalScale(*figure, scale, 1.0f);
        }
        // Staggers the figures by one fixed step each; an empty entry still takes its step.
        co_await NextFixedStep();
    }
}

}  // namespace game
