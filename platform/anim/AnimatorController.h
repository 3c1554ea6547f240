#pragma once
// An animation controller asset (content/animation/NAME.controller.json):
// parameters (triggers and floats), states playing clips, transitions on
// triggers or at a clip's end, a default state and the state behaviours.
// Loaded once per file and shared by every animator that names it.
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/anim/AnimationClip.h"
#include "platform/core/Assets.h"

namespace platform {

class StateMachineBehaviour;
class SceneObject;

struct AnimatorState {
    std::string name;
    std::shared_ptr<const AnimationClip> clip;
    float speed = 1;
    bool loop = true;
    int speedParameter = -1;  // a float that scales the speed, or -1
    bool final = false;       // any-state transitions do not leave it (a dead body stays down)
    struct Behaviour {
        std::string type;
        std::shared_ptr<const nlohmann::json> fields;  // may be null
    };
    std::vector<Behaviour> behaviours;
    bool updatingBehaviours = false;  // some behaviour's class acts in OnStateUpdate
};

struct AnimatorTransition {
    int from = -1;     // a state, or -1 for any state
    int to = 0;
    int trigger = -1;  // the trigger it waits for and consumes, or -1
    bool afterEnd = false;  // only once the state's clip has played to its end
    bool toSelf = false;    // an any-state transition may restart its own target
    float duration = 0.15f; // cross-fade seconds
};

class AnimatorController {
public:
    std::string file;
    std::vector<std::string> triggers;
    std::vector<std::string> floats;
    std::vector<float> floatDefaults;
    std::vector<AnimatorState> states;
    std::vector<AnimatorTransition> transitions;  // any-state ones first, then by file order
    int defaultState = 0;

    int TriggerIndex(const std::string& name) const;
    int FloatIndex(const std::string& name) const;
    int StateIndex(const std::string& name) const;

    // "animation/NAME.controller.json" for a controller name.
    static std::string FileOf(const std::string& controllerName);
    // Parses and checks a controller and the clips it plays; nullptr when it
    // has faults.
    static std::shared_ptr<const AnimatorController> Load(const std::string& file,
                                                          std::vector<ContentFault>& faults);
    // The cached controller, loaded on first use; faults are logged once and
    // the name reads as nullptr from then on.
    static std::shared_ptr<const AnimatorController> Get(const std::string& controllerName);

    // Makes the behaviour instances of one state entry with the asset's field
    // values; references resolve from `owner`.
    static std::unique_ptr<StateMachineBehaviour> MakeBehaviour(const AnimatorState::Behaviour& spec,
                                                                SceneObject& owner);
};

}  // namespace platform
