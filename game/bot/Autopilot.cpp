#include "game/bot/Autopilot.h"

#include <algorithm>
#include <cmath>

#include "game/enemies/LizzardDisplay.h"
#include "game/flow/GameManager.h"
#include "game/flow/LevelManager.h"
#include "game/player/CrowdDisplay.h"
#include "game/player/PlayerDisplay.h"
#include "game/presentation/DeadChecker.h"
#include "game/weapons/ButtonDisplay.h"
#include "game/weapons/WeaponDisplay.h"
#include "game/weapons/WeaponManager.h"
#include "game/track/GateDisplay.h"
#include "game/track/HazardDisplay.h"
#include "game/track/TrapDisplay.h"
#include "platform/physics/BoxCollider.h"
#include "platform/ui/UiButton.h"

namespace game {

namespace {

enum Screen { kMenu, kRunning, kFinished, kOther };

constexpr float kHiddenBelow = -0.5f;
constexpr float kBehindMargin = 2.0f;  // units ahead of the leader that still count as behind

bool Shown(const char* name) {
    Scene* scene = Scene::Current();
    SceneObject* o = scene ? scene->Find(name) : nullptr;
    return o && o->ActiveInHierarchy();
}

bool Clickable(const char* name) {
    Scene* scene = Scene::Current();
    SceneObject* o = scene ? scene->Find(name) : nullptr;
    if (!o || !o->ActiveInHierarchy()) return false;
    auto* button = o->GetComponent<UiButton>();
    return button && button->IsInteractable();
}

Screen CurrentScreen() {
    if (GameManager::instance && GameManager::instance->isGameRunning) return kRunning;
    if (Shown("NextLevel") || Shown("RetryLevel")) return kFinished;
    if (Shown("TapToPlay")) return kMenu;
    return kOther;
}

}  // namespace

void Autopilot::PressWhenReady(const char* button, double time) {
    if (time - screenSince_ >= settings_.thinkDelay && Clickable(button)) {
        frame_.buttons.push_back(button);
        screenSince_ = time;  // one press, then look again
    }
}

void Autopilot::GatherTargets(Scene& scene) {
    targets_.clear();
    hazards_.clear();
    targetsLevel_ = LevelManager::instance->currentLevel;
    targetsGathered_ = true;
    scene.ForEachObject([&](SceneObject& o) {
        auto* group = o.GetComponent<CrowdDisplay>();
        auto* gate = o.GetComponent<GateDisplay>();
        if (group || gate) targets_.push_back({&o, group, gate});
        auto* trap = o.GetComponent<TrapDisplay>();
        if (trap || o.GetComponent<HazardDisplay>()) hazards_.push_back({&o, o.GetComponent<BoxCollider>(), trap});
        if (auto* lizard = o.GetComponent<LizzardDisplay>())
            if (lizard->targetPos) hazards_.push_back({lizard->targetPos, nullptr, nullptr, lizard});
    });
}

// Sideways offset (leader's local x) of the best thing ahead: the nearest
// idle group, else the nearest standing gate, else the middle of the road.
float Autopilot::TargetOffset() {
    SceneObject* leaderObject = LevelManager::instance->player.Get();
    SceneObject* rider = leaderObject ? leaderObject->Parent() : nullptr;
    if (!rider) return 0;
    const Ref<SceneObject>& level = LevelManager::instance->currentLevel;
    if (!targetsGathered_ || !(level == targetsLevel_)) GatherTargets(leaderObject->GetScene());
    float best = 1e9f;
    float target = 0;
    bool haveGroup = false;
    for (const Target& t : targets_) {
        if (!t.object || !t.object->ActiveInHierarchy()) continue;
        bool group = settings_.steerToGroups && t.group && !t.group->actived;
        bool gate = t.gate && !t.gate->destroyed;
        if (!group && !gate) continue;
        if (haveGroup && !group) continue;
        Vec3 local = rider->transform.InverseTransformPoint(t.object->transform.Position());
        if (local.z < 0.5f || local.z > settings_.lookAhead) continue;
        if (group && !haveGroup) best = 1e9f;
        if (local.z < best) {
            best = local.z;
            target = local.x;
            haveGroup = haveGroup || group;
        }
    }
    return target;
}

// Moves the target sideways out of the hazards near the leader's line, to
// the middle of the nearest free stretch of road. When rows of hazards further on leave
// no place that is free of them all, it looks less far ahead (the nearer row
// first) and then leaves less room; a target with no free place stays.
float Autopilot::AvoidHazards(float target, float clamp, const SceneObject& rider) const {
    constexpr int kMost = 32;
    float lo[kMost], hi[kMost];
    for (int attempt = 0; attempt < 4; ++attempt) {
        float ahead = settings_.avoidAhead / static_cast<float>(1 << std::min(attempt, 2));
        float margin = attempt < 3 ? settings_.avoidMargin : settings_.avoidMargin * 0.5f;
        int count = 0;
        for (const Hazard& h : hazards_) {
            if (count == kMost) break;
            if (!h.object || !h.object->ActiveInHierarchy() || (h.trap && h.trap->actived)) continue;
            if (h.lizard && h.lizard->dead) continue;
            Vec3 center = h.object->transform.Position();
            float half = h.lizard ? 0.5f * h.object->transform.LossyScale().x : 0.5f;  // a mark is a unit disc, scaled
            if (h.box) {
                center = h.object->transform.TransformPoint(h.box->center);
                half = 0.5f * h.box->size.x * h.object->transform.LossyScale().x;
            }
            Vec3 local = rider.transform.InverseTransformPoint(center);
            if (local.z < -settings_.avoidBehind || local.z > ahead) continue;
            lo[count] = local.x - half - margin;
            hi[count] = local.x + half + margin;
            ++count;
        }
        auto blocked = [&](float x) {
            for (int i = 0; i < count; ++i)
                if (x > lo[i] && x < hi[i]) return true;
            return false;
        };
        if (!blocked(target)) return target;
        float best = target;
        float bestGap = 1e9f;
        for (int i = 0; i < 2 * count + 2; ++i) {
            float x = i < count ? lo[i] : i < 2 * count ? hi[i - count] : (i == 2 * count ? -clamp : clamp);
            x = Clamp(x, -clamp, clamp);
            if (blocked(x) || std::fabs(x - target) >= bestGap) continue;
            best = x;
            bestGap = std::fabs(x - target);
        }
        if (bestGap >= 1e9f) continue;
        // The middle of the free stretch found, so the crowd has room on both sides.
        constexpr float kProbe = 0.1f;
        float left = best, right = best;
        while (left - kProbe >= -clamp && !blocked(left - kProbe)) left -= kProbe;
        while (right + kProbe <= clamp && !blocked(right + kProbe)) right += kProbe;
        return 0.5f * (left + right);
    }
    return target;
}

void Autopilot::Steer() {
    SceneObject* leaderObject = LevelManager::instance->player.Get();
    auto* leader = leaderObject ? leaderObject->GetComponent<PlayerDisplay>() : nullptr;
    if (!leader || leader->sensitivity <= 0) return;
    if (!fingerDown_) {
        fingerDown_ = true;
        finger_ = settings_.fingerHome;
        frame_.pointerPressed = true;
    }
    if (finger_.x < settings_.fingerMargin || finger_.x > settings_.fingerHome.x * 2 - settings_.fingerMargin) {
        // Out of room on the glass: lift the finger and put it down again.
        fingerDown_ = false;
        frame_.pointerReleased = true;
        return;
    }
    float target = Clamp(TargetOffset(), -leader->xClamp, leader->xClamp);
    if (SceneObject* rider = leaderObject->Parent()) target = AvoidHazards(target, leader->xClamp, *rider);
    float gap = target - leaderObject->transform.LocalPosition().x;
    // A drag of d pixels moves the leader d * sensitivity * 0.5.
    float pixels = Clamp(gap / (leader->sensitivity * 0.5f), -settings_.maxPixelsPerFrame, settings_.maxPixelsPerFrame);
    finger_.x += pixels;
    frame_.pointerHeld = true;
    frame_.pointerPosition = finger_;
}

// Nearest living enemy on its feet (lizards still hiding below the road do
// not count), in units from the leader; with behindOnly, only those behind
// it along the track.
float Autopilot::NearestEnemy(bool behindOnly) const {
    SceneObject* leaderObject = LevelManager::instance->player.Get();
    SceneObject* rider = leaderObject ? leaderObject->Parent() : nullptr;
    if (!rider) return 1e9f;
    float nearest = 1e9f;
    for (auto& enemy : LevelManager::instance->sceneEnemyList) {
        if (!enemy || !enemy->ActiveInHierarchy()) continue;
        auto* checker = enemy->GetComponent<DeadChecker>();
        Vec3 at = enemy->transform.Position();
        if ((checker && checker->dead) || at.y < kHiddenBelow) continue;
        if (behindOnly && rider->transform.InverseTransformPoint(at).z > kBehindMargin) continue;
        nearest = std::min(nearest, Distance(at, leaderObject->transform.Position()));
    }
    return nearest;
}

// A lit button, when enemies close in where its weapon reaches and the call
// leaves some of the crowd around the leader; no more often than callEvery.
// The launcher and the truck act behind the leader only (they face back
// along the track); the others wherever the enemy is.
void Autopilot::CallWeapon(double time) {
    if (!settings_.callWeapons || time - lastCall_ < settings_.callEvery) return;
    WeaponManager* weapons = WeaponManager::instance.Get();
    if (!weapons) return;
    for (size_t i = 0; i < weapons->buttonList.size() && i < 2; ++i) {
        const char* name = i == 0 ? "CallButton0" : "CallButton1";
        auto* button = weapons->buttonList[i] ? weapons->buttonList[i]->GetComponent<ButtonDisplay>() : nullptr;
        if (!button || !Clickable(name)) continue;
        size_t entry = static_cast<size_t>(button->myIndex);
        auto* weapon = entry < weapons->weaponReferenceList.size() && weapons->weaponReferenceList[entry]
                           ? weapons->weaponReferenceList[entry]->GetComponent<WeaponDisplay>()
                           : nullptr;
        if (!weapon || weapons->activePersonCount - weapon->openCount < settings_.keepInCrowd) continue;
        bool backwards = weapon->myIndex == WeaponDisplay::kLauncher || weapon->myIndex == WeaponDisplay::kTruck;
        if (NearestEnemy(backwards) > settings_.threatDistance) continue;
        frame_.buttons.push_back(name);
        lastCall_ = time;
        return;
    }
}

bool Autopilot::LeaderBusy() const {
    SceneObject* leaderObject = LevelManager::instance->player.Get();
    auto* leader = leaderObject ? leaderObject->GetComponent<PlayerDisplay>() : nullptr;
    return leader && (leader->waitInput || leader->isDead);
}

const InputFrame& Autopilot::FrameAt(double time) {
    frame_ = InputFrame{};
    frame_.pointerPosition = finger_;
    if (!LevelManager::instance) return frame_;
    int screen = CurrentScreen();
    if (screen != screen_) {
        screen_ = screen;
        screenSince_ = time;
    }
    if (screen != kRunning && fingerDown_) {
        fingerDown_ = false;
        frame_.pointerReleased = true;
    }
    switch (screen) {
    case kMenu: PressWhenReady("TapToPlay", time); break;
    case kFinished:
        PressWhenReady("NextLevel", time);
        PressWhenReady("RetryLevel", time);
        break;
    case kRunning:
        if (LeaderBusy()) break;  // the finish walk or a fallen leader: hands off
        if (settings_.steers) Steer();
        CallWeapon(time);
        break;
    default: break;
    }
    return frame_;
}

}  // namespace game
