/*
 * Adds the physics component classes to ComponentRegistry one by one, in a single function that
 * keeps no state of its own.
 */
#include "platform/physics/PhysicsModule.h"

#include "platform/core/ComponentRegistry.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/CharacterJoint.h"
#include "platform/physics/ConfigurableJoint.h"
#include "platform/physics/HingeJoint.h"
#include "platform/physics/PhysicsLayers.h"
#include "platform/physics/RagdollRest.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/SphereCollider.h"

namespace platform {

void RegisterPhysicsComponents() {
    ComponentRegistry::Add<BoxCollider>();
    ComponentRegistry::Add<SphereCollider>();
    ComponentRegistry::Add<CapsuleCollider>();
    ComponentRegistry::Add<Rigidbody>();
    ComponentRegistry::Add<CharacterJoint>();
    ComponentRegistry::Add<HingeJoint>();
    ComponentRegistry::Add<ConfigurableJoint>();
    // Neither collider, body nor joint: it carries the scene's ignored layer pairs and hands them
    // to PhysicsSystem in its OnCreate.
    ComponentRegistry::Add<PhysicsLayers>();
    ComponentRegistry::Add<RagdollRest>();
}

}  // namespace platform
