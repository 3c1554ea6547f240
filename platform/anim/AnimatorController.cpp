/*
 * Turns a controller's JSON into a checked AnimatorController and makes behaviour instances from
 * it. Load passes one ContentReader through the readers in turn: parameters first, then states,
 * the default state and last the transitions. The order matters because names are resolved to
 * indexes as they are read, against lists the earlier steps have filled. A bad entry is noted as a
 * fault and reading goes on, so one load can report several mistakes; the faults are weighed only
 * at the end. MakeBehaviour later works from the type names and field values the states kept.
 */
#include "platform/anim/AnimatorController.h"

#include <algorithm>
#include <map>

#include "platform/anim/BehaviourFields.h"
#include "platform/anim/ContentReader.h"
#include "platform/anim/StateBehaviours.h"

namespace platform {
namespace {

// Gives the position of the first match, or -1 when the name is absent; callers test for a
// negative result.
int IndexOf(const std::vector<std::string>& names, const std::string& name) {
    auto it = std::find(names.begin(), names.end(), name);
    return it == names.end() ? -1 : static_cast<int>(it - names.begin());
}

// Both lists are optional. A parameter's index is its position among the accepted entries, so a
// rejected trigger leaves no gap.
void ReadParameters(ContentReader& r, const nlohmann::json& doc, AnimatorController& c) {
    if (const nlohmann::json* triggers = r.Array(doc, "", "triggers", false)) {
        for (size_t i = 0; i < triggers->size(); ++i) {
            const nlohmann::json& t = (*triggers)[i];
            // The type test has to come first: get_ref throws when the value is not a string.
            if (!t.is_string() || t.get_ref<const std::string&>().empty())
                r.Fault(ContentReader::Element("/triggers", i), "expected a trigger name");
            else if (IndexOf(c.triggers, t.get<std::string>()) >= 0)
                r.Fault(ContentReader::Element("/triggers", i), "trigger '" + t.get<std::string>() + "' is declared twice");
            else
                c.triggers.push_back(t.get<std::string>());
        }
    }
    // Floats need no check for duplicates, since a parsed JSON object holds each key once. They
    // are numbered in the object's iteration order, which for nlohmann::json is sorted by key
    // rather than the order in the file.
    if (const nlohmann::json* floats = r.Object(doc, "", "floats", false)) {
        for (auto it = floats->begin(); it != floats->end(); ++it) {
            if (!it.value().is_number()) {
                r.Fault(ContentReader::Member("/floats", it.key()), "expected the float's starting value");
                continue;
            }
            // The name and its starting value are pushed together, and skipped together above, so
            // one index serves both lists.
            c.floats.push_back(it.key());
            c.floatDefaults.push_back(it.value().get<float>());
        }
    }
}

// An entry is either a bare class name or an object with a type and optional fields. A faulty
// entry is skipped and the rest are still read; `path` only locates the faults.
void ReadBehaviours(ContentReader& r, const nlohmann::json& list, const std::string& path, AnimatorState& state) {
    if (!list.is_array()) return r.Fault(path, "expected an array of behaviour class names");
    for (size_t i = 0; i < list.size(); ++i) {
        std::string bp = ContentReader::Element(path, i);
        AnimatorState::Behaviour spec;
        const nlohmann::json* fields = nullptr;
        if (list[i].is_string()) {
            spec.type = list[i].get<std::string>();
        } else if (list[i].is_object()) {
            if (!r.Text(list[i], bp, "type", spec.type, true)) continue;
            fields = r.Object(list[i], bp, "fields", false);
        } else {
            r.Fault(bp, "expected a behaviour class name or {\"type\": ..., \"fields\": {...}}");
            continue;
        }
        // This instance exists only to test the entry: it shows that the class is known and,
        // below, that the fields apply. It is dropped at the end of the pass, and MakeBehaviour
        // creates the ones that are handed out.
        auto probe = StateBehaviours::Create(spec.type);
        if (!probe) {
            r.Fault(bp, "unknown state behaviour '" + spec.type + "'");
            continue;
        }
        if (fields) {
            // There is no scene object at load time, so the owner is null here.
            ApplyBehaviourFields(*probe, *fields, ContentReader::Member(bp, "fields"), r, nullptr);
            // The fields are copied because `doc` is local to Load, while the spec lives on in the
            // asset.
            spec.fields = std::make_shared<const nlohmann::json>(*fields);
        }
        // One updating behaviour is enough to mark the whole state.
        if (StateBehaviours::Updates(spec.type)) state.updatingBehaviours = true;
        state.behaviours.push_back(std::move(spec));
    }
}

void ReadStates(ContentReader& r, const nlohmann::json& doc, AnimatorController& c) {
    const nlohmann::json* states = r.Array(doc, "", "states", true);
    if (!states) return;
    if (states->empty()) r.Fault("/states", "expected at least one state");
    // Clips met so far in this controller, by name, so that states sharing a clip load it once and
    // hold the same object.
    std::map<std::string, std::shared_ptr<const AnimationClip>> clips;
    for (size_t i = 0; i < states->size(); ++i) {
        const nlohmann::json& s = (*states)[i];
        std::string path = ContentReader::Element("/states", i);
        AnimatorState state;
        if (!r.IsObject(s, path)) {
            c.states.push_back(state);  // keeps later indexes in step with the file
            continue;
        }
        // The state is not in the list yet, so a match is an earlier state and not itself.
        if (r.Text(s, path, "name", state.name, true) && c.StateIndex(state.name) >= 0)
            r.Fault(ContentReader::Member(path, "name"), "state '" + state.name + "' is declared twice");
        std::string clipName;
        if (r.Text(s, path, "clip", clipName, true)) {
            auto found = clips.find(clipName);
            if (found == clips.end()) {
                std::vector<ContentFault> clipFaults;
                auto clip = AnimationClip::Load(AnimationClip::FileOf(clipName), clipFaults);
                if (!clip)
                    r.Fault(ContentReader::Member(path, "clip"),
                            "missing or faulty clip '" + clipName + "' (" +
                                (clipFaults.empty() ? std::string("unreadable") : clipFaults[0].Line()) + ")");
                // A failed load is stored too, as null. If states 1 and 4 name the same broken
                // clip, only state 1 gets the fault, which is enough to reject the controller.
                found = clips.emplace(clipName, clip).first;
            }
            state.clip = found->second;
        }
        r.Number(s, path, "speed", state.speed, false, 0, 100);
        r.Boolean(s, path, "loop", state.loop, false);
        r.Boolean(s, path, "final", state.final, false);
        std::string speedParameter;
        if (r.Text(s, path, "speedParameter", speedParameter, false) && !speedParameter.empty()) {
            // Needs the floats from ReadParameters. An absent or empty name leaves the index at
            // -1, meaning that no float scales the speed.
            state.speedParameter = c.FloatIndex(speedParameter);
            if (state.speedParameter < 0)
                r.Fault(ContentReader::Member(path, "speedParameter"), "unknown float '" + speedParameter + "'");
        }
        // The contains test is required: operator[] on a const json must not be given a missing
        // key.
        if (s.contains("behaviours")) ReadBehaviours(r, s["behaviours"], ContentReader::Member(path, "behaviours"), state);
        c.states.push_back(std::move(state));
    }
}

void ReadTransitions(ContentReader& r, const nlohmann::json& doc, AnimatorController& c) {
    const nlohmann::json* transitions = r.Array(doc, "", "transitions", false);
    if (!transitions) return;
    for (size_t i = 0; i < transitions->size(); ++i) {
        const nlohmann::json& t = (*transitions)[i];
        std::string path = ContentReader::Element("/transitions", i);
        if (!r.IsObject(t, path)) continue;
        AnimatorTransition tr;
        // Cleared when a name does not resolve. StateIndex returns -1 for an unknown state, which
        // in `from` would read as any state, so such an entry must not be kept.
        bool ok = true;
        std::string from, to, trigger;
        // "*" skips the look-up and leaves `from` at its default of -1, any state.
        if (r.Text(t, path, "from", from, true) && from != "*") {
            tr.from = c.StateIndex(from);
            if (tr.from < 0) {
                r.Fault(ContentReader::Member(path, "from"), "unknown state '" + from + "'; expected a state or \"*\"");
                ok = false;
            }
        }
        if (r.Text(t, path, "to", to, true)) {
            tr.to = c.StateIndex(to);
            if (tr.to < 0) {
                r.Fault(ContentReader::Member(path, "to"), "unknown state '" + to + "'");
                ok = false;
            }
        }
        if (r.Text(t, path, "trigger", trigger, false) && !trigger.empty()) {
            tr.trigger = c.TriggerIndex(trigger);
            if (tr.trigger < 0) {
                r.Fault(ContentReader::Member(path, "trigger"), "unknown trigger '" + trigger + "'; declare it in /triggers");
                ok = false;
            }
        }
        r.Boolean(t, path, "afterEnd", tr.afterEnd, false);
        r.Boolean(t, path, "toSelf", tr.toSelf, false);
        r.Number(t, path, "duration", tr.duration, false, 0, 10);
        if (!t.contains("trigger") && !tr.afterEnd) {
            r.Fault(path, "expected a trigger or \"afterEnd\": true; otherwise it would fire every frame");
            ok = false;
        }
        if (ok) c.transitions.push_back(tr);
    }
    // True only when `a` leaves any state and `b` a particular one; otherwise the two count as
    // equal and the stable sort keeps their file order. For example, `from` values 2, -1, 0, -1
    // become -1, -1, 2, 0.
    std::stable_sort(c.transitions.begin(), c.transitions.end(),
                     [](const AnimatorTransition& a, const AnimatorTransition& b) {
                         return (a.from < 0) > (b.from < 0);
                     });
}

}  // namespace

int AnimatorController::TriggerIndex(const std::string& name) const { return IndexOf(triggers, name); }
int AnimatorController::FloatIndex(const std::string& name) const { return IndexOf(floats, name); }
// Searches the states added so far, which lets ReadStates use it for duplicates while the list is
// still growing. With two states of one name the first wins.
int AnimatorController::StateIndex(const std::string& name) const {
    for (size_t i = 0; i < states.size(); ++i)
        if (states[i].name == name) return static_cast<int>(i);
    return -1;
}

std::string AnimatorController::FileOf(const std::string& controllerName) {
    return "animation/" + controllerName + ".controller.json";
}

std::shared_ptr<const AnimatorController> AnimatorController::Load(const std::string& file,
                                                                   std::vector<ContentFault>& faults) {
    ContentReader r(file, faults);
    nlohmann::json doc;
    if (!r.Load(doc) || !r.IsObject(doc, "")) return nullptr;
    auto c = std::make_shared<AnimatorController>();
    c->file = file;
    ReadParameters(r, doc, *c);
    ReadStates(r, doc, *c);
    std::string defaultState;
    if (r.Text(doc, "", "defaultState", defaultState, true)) {
        c->defaultState = c->StateIndex(defaultState);
        if (c->defaultState < 0) r.Fault("/defaultState", "unknown state '" + defaultState + "'");
    }
    ReadTransitions(r, doc, *c);
    // A half-valid controller is never returned, so the -1 that an unknown default state leaves
    // behind does not reach an animator.
    if (r.FaultCount() > 0) return nullptr;
    return c;
}

std::shared_ptr<const AnimatorController> AnimatorController::Get(const std::string& controllerName) {
    return LoadShared<AnimatorController>(FileOf(controllerName), "Animation controller", controllerName);
}

// Each call makes a separate instance that the caller owns, or returns null when the type is not
// known.
std::unique_ptr<StateMachineBehaviour> AnimatorController::MakeBehaviour(const AnimatorState::Behaviour& spec,
                                                                         SceneObject& owner) {
    auto behaviour = StateBehaviours::Create(spec.type);
    if (behaviour && spec.fields) {
        // The asset was checked when it loaded; nothing is left to report.
        std::vector<ContentFault> ignored;
        // The reader has no file behind it; it is here because ApplyBehaviourFields needs one to
        // report to.
        ContentReader r("", ignored);
        ApplyBehaviourFields(*behaviour, *spec.fields, "", r, &owner);
    }
    return behaviour;
}

}  // namespace platform
