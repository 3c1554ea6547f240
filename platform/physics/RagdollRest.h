#pragma once
// Takes a ragdoll out of the simulation once it has come to rest: its
// joints, bodies and part colliders leave the physics world and are removed
// from the bones, and the bones keep the pose they fell into. A body lying
// still costs the world nothing then, and ragdolls lying in a heap no longer
// form one island that can never sleep.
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
    float freezeAfterSeconds = 5.0f;  // taken out then if its hips lie still (lyingSpeed)
    int maxFalling = 0;               // ragdolls of the layer falling at once; 0: no bound
    // Every part slower than this (m/s) counts as lying, however fast a limb
    // turns: limbs held at their joint limits tremble in place and would
    // keep the ragdoll from resting. 0: only sleeping speeds count.
    float lyingSpeed = 0.0f;
    // Hips sunk this far below where the ragdoll was built: it has fallen off
    // the ground, out of sight, and is taken out and hidden. 0: never.
    float fallOutDepth = 0.0f;

    void Fields(FieldVisitor& v) override {
        v("layer", layer);
        v("settleSeconds", settleSeconds);
        v("stillSeconds", stillSeconds);
        v("freezeAfterSeconds", freezeAfterSeconds);
        v("maxFalling", maxFalling, FieldRange::NonNegative(10000));
        v("lyingSpeed", lyingSpeed);
        v("fallOutDepth", fallOutDepth);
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
    // `handOn`, its parts stay on its bones and in the world for the
    // ragdoll built next on its layer (PhysicsSystem::KeepSpare).
    void Freeze(bool handOn = false);

private:
    // Whether every part rests (below its sleeping speeds) or lies (below
    // lyingSpeed).
    bool AllPartsStill() const;
    bool HipsLying() const;
    bool FallenOut() const;
    void RemoveParts(const std::array<Rigidbody*, kHumanBoneCount>& bodies,
                     const std::array<Joint*, kHumanBoneCount>& joints);

    BoneReferences bones_;
    std::array<Ref<Rigidbody>, kHumanBoneCount> bodies_;
    std::array<Ref<Joint>, kHumanBoneCount> joints_;
    float startHeight_ = 0;  // the hips' height when built
    float age_ = 0;
    float still_ = 0;
    bool frozen_ = false;
};

}  // namespace platform
