#pragma once
// A live scene that runs one fixed physics step (0.02 s) per frame, current
// for as long as it lives, with helpers for the bodies the physics tests drop.
#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Rigidbody.h"

inline platform::SceneSettings OneFixedStepPerFrame() {
    platform::SceneSettings s;
    s.frameTime = 0.02;
    return s;
}

struct PhysicsScene {
    platform::Scene scene{platform::Scene::Kind::Live, OneFixedStepPerFrame()};

    PhysicsScene() { scene.MakeCurrent(); }

    // A dynamic box of `size` edges, placed at world `at`.
    platform::Rigidbody* Box(platform::Vec3 at, float mass = 1, platform::Vec3 size = platform::Vec3(1),
                             platform::SceneObject* parent = nullptr) {
        platform::SceneObject* o = scene.CreateObject("Box", parent);
        o->transform.SetPosition(at);
        o->AddComponent<platform::BoxCollider>()->size = size;
        platform::Rigidbody* body = o->AddComponent<platform::Rigidbody>();
        body->mass = mass;
        return body;
    }
    // A fixed 100 x 100 slab whose top face is y = 0.
    platform::SceneObject* Floor() {
        platform::SceneObject* floor = scene.CreateObject("Floor");
        floor->transform.SetPosition(platform::Vec3(0, -0.5f, 0));
        floor->AddComponent<platform::BoxCollider>()->size = platform::Vec3(100, 1, 100);
        return floor;
    }
    void Steps(int n) {
        for (int i = 0; i < n; ++i) scene.Step();
    }
};
