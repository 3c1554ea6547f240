#pragma once
// Takes a ragdoll out of the simulation once it has come to rest: its
// joints, bodies and colliders leave the physics world and its bones keep
// the pose they fell into. A body lying still costs the world nothing then,
// and ragdolls lying in a heap no longer form one island that can never
// sleep.
//
// Put on a character next to its HumanoidRig, disabled; the code that builds
// the ragdoll puts its parts on `layer` and calls Begin(). With `maxFalling`
// set, at most that many ragdolls of the layer fall at once: a new one takes
// out the one that has fallen longest (RagdollBudget).
#include <array>

#include "platform/core/Component.h"
#include "platform/physics/RagdollBuilder.h"

namespace platform {

class RagdollRest : public Component {
    THRONG_COMPONENT(RagdollRest)
public:
    int layer = 0;                    // the collision layer of the ragdoll's parts
    float settleSeconds = 1.0f;       // never taken out sooner after the build
    float stillSeconds = 0.3f;        // every part below its sleeping speeds this long
    float freezeAfterSeconds = 5.0f;  // taken out then even if a part still moves
    int maxFalling = 0;               // ragdolls of the layer falling at once; 0: no bound

    void Fields(FieldVisitor& v) override {
        v("layer", layer);
        v("settleSeconds", settleSeconds);
        v("stillSeconds", stillSeconds);
        v("freezeAfterSeconds", freezeAfterSeconds);
        v("maxFalling", maxFalling, FieldRange::NonNegative(10000));
    }

    // A ragdoll is about to be built on this character: makes room for it
    // under `maxFalling` (RagdollBudget::MakeRoom).
    void MakeRoom();
    // The ragdoll on this character was just built: starts watching it
    // (its bones and parts, when the builder has them at hand).
    void Begin();
    void Begin(const BoneReferences& bones);
    void Begin(const BoneReferences& bones, const RagdollParts& parts);
    void OnFixedStep() override;
    bool Frozen() const { return frozen_; }
    // Takes the ragdoll out of the simulation now, in the pose it has. With
    // `handOn`, its library bodies and joints stay in the world for the
    // ragdoll built next on its layer (PhysicsSystem::KeepSpare).
    void Freeze(bool handOn = false);

private:
    bool AllPartsResting() const;

    BoneReferences bones_;
    std::array<Ref<Rigidbody>, kHumanBoneCount> bodies_;
    std::array<Ref<Joint>, kHumanBoneCount> joints_;
    float age_ = 0;
    float still_ = 0;
    bool frozen_ = false;
};

}  // namespace platform
