#pragma once
// A particle effect description from content/effects/NAME.json:
//
//   {"maxParticles": 200,      pool size; emission beyond it is dropped
//    "burst": 120,             particles emitted at once when played
//    "rate": 0,                particles per second while playing
//    "duration": 1.0,          seconds of emission (rate) before it ends
//    "loop": false,            emit again after each duration until stopped
//    "lifetime": [1.5, 2.5],   seconds, uniform in [min, max]
//    "speed": [4, 9],          start speed
//    "direction": [0, 1, 0],   in the effect object's space
//    "spread": 35,             cone half-angle around direction, degrees
//    "area": [0, 0, 0],        emission box size around the object
//    "gravity": -9.8,          y acceleration
//    "drag": 0.5,              velocity lost per second (fraction)
//    "size": [0.08, 0.14],     start size
//    "endSize": 1.0,           size factor reached at the end of life
//    "spin": [90, 540],        degrees per second
//    "shape": "cube",          "cube" or "sphere"
//    "flatness": 1.0,          thickness factor (0.15 makes paper flakes)
//    "colors": [[r, g, b, a]]} each particle takes one at random
//
// Every key is optional; the defaults are the values of EffectAsset below.
#include <string>
#include <vector>

#include "platform/core/Assets.h"
#include "platform/core/Math.h"

namespace platform {

struct EffectAsset {
    int maxParticles = 100;
    int burst = 0;
    float rate = 0;
    float duration = 1;
    bool loop = false;
    Vec2 lifetime{1, 1};
    Vec2 speed{1, 2};
    Vec3 direction{0, 1, 0};
    float spread = 30;
    Vec3 area{0, 0, 0};
    float gravity = 0;
    float drag = 0;
    Vec2 size{0.1f, 0.1f};
    float endSize = 1;
    Vec2 spin{0, 0};
    std::string shape = "cube";
    float flatness = 1;
    std::vector<Color> colors{{1, 1, 1, 1}};

    // Reads and checks an effect file; on a fault the asset is left unusable
    // and every fault names the file and the JSON path.
    static bool Load(const std::string& relativeFile, EffectAsset& out, std::vector<ContentFault>& faults);
    // The effect by name ("confetti_burst" reads effects/confetti_burst.json),
    // read once; nullptr after one logged fault line when it is bad.
    static const EffectAsset* Get(const std::string& name);
    static void ClearCache();
};

}  // namespace platform
