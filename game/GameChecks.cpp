/*
 * Checks loaded content against what the game's components need, so that a missing reference or
 * part is reported before play. RegisterGameChecks hands each check to ContentChecks under a name;
 * a check then walks the objects of the ContentLibrary, mostly through ForEach, and appends one
 * fault per problem, tied to the object concerned. Checks change nothing in the content and go on
 * after a fault, except where the next test would read the part that is missing. The copy check
 * works in two steps: CopiedSources lists who copies what, and CheckCopiedSources searches that
 * list for loops.
 */
#include "game/GameChecks.h"

#include <cmath>

#include "game/TrackChecks.h"

#include "game/enemies/EnemyDisplay.h"
#include "game/enemies/LizzardDisplay.h"
#include "game/flow/LevelDisplay.h"
#include "game/flow/LevelManager.h"
#include "game/player/CrowdDisplay.h"
#include "game/presentation/CanvasManager.h"
#include "game/player/PersonDisplay.h"
#include "game/player/PlayerDisplay.h"
#include "game/track/FinishPlatform.h"
#include "game/track/GateDisplay.h"
#include "game/track/ObstacleDisplay.h"
#include "game/track/TrackBuilder.h"
#include "game/weapons/AimLineManager.h"
#include "game/weapons/ButtonDisplay.h"
#include "game/weapons/Fire.h"
#include "game/weapons/ObjectHit.h"
#include "game/weapons/WeaponDisplay.h"
#include "game/weapons/WeaponManager.h"
#include "game/presentation/DeadChecker.h"
#include "platform/anim/Animator.h"
#include "platform/content/ContentChecks.h"
#include "platform/content/ContentLibrary.h"
#include "platform/nav/NavAgent.h"
#include "platform/path/PathFollower.h"
#include "platform/path/SplinePath.h"
#include "platform/physics/BoxCollider.h"
#include "platform/ui/UiButton.h"

namespace game {

namespace {

using Faults = std::vector<ContentFault>;

// Calls fn for each library object that has a T, with the object and its component. T has to be
// named at the call, because it can't be deduced from a lambda passed as a std::function.
template <class T>
void ForEach(const ContentLibrary& library, const std::function<void(const SceneObject&, T&)>& fn) {
    library.ForEachObject([&](const SceneObject& o) {
        if (auto* c = o.GetComponent<T>()) fn(o, *c);
    });
}

void CheckWeaponManager(const ContentLibrary& library, Faults& faults) {
    ForEach<WeaponManager>(library, [&](const SceneObject& o, WeaponManager& m) {
        // Converted to int so that the indices are compared as signed numbers; against an unsigned
        // size, -1 would turn into a huge value. With a catalogue of 3, index 2 passes, 3 is
        // refused, and a negative index passes here, unlike in CheckLevel.
        int catalogue = static_cast<int>(m.weaponReferenceList.size());
        for (int index : {m.firstOpenIndex, m.secondOpenIndex})
            if (index >= catalogue)
                faults.push_back(library.FaultAt(o, "WeaponManager open index " + std::to_string(index) +
                                                        " is not a position in the weapon catalogue of " +
                                                        std::to_string(catalogue)));
        if (m.buttonList.size() < 2)
            faults.push_back(library.FaultAt(o, "WeaponManager.buttonList needs at least two call buttons"));
        // Only the first two buttons matter. The size is tested as well, so a list of one gets its
        // single entry checked besides the fault about its length.
        for (size_t i = 0; i < m.buttonList.size() && i < 2; ++i) {
            const Ref<SceneObject>& button = m.buttonList[i];
            if (!button || !button->GetComponent<ButtonDisplay>() || !button->GetComponent<UiButton>())
                faults.push_back(library.FaultAt(o, "WeaponManager.buttonList[" + std::to_string(i) +
                                                        "] needs an object with a ButtonDisplay and a UiButton"));
        }
        // An empty slot counts as a fault too, and is tested first so that it is never
        // dereferenced.
        for (size_t i = 0; i < m.weaponReferenceList.size(); ++i)
            if (!m.weaponReferenceList[i] || !m.weaponReferenceList[i]->GetComponent<WeaponDisplay>())
                faults.push_back(library.FaultAt(
                    o, "WeaponManager.weaponReferenceList[" + std::to_string(i) + "] needs a WeaponDisplay"));
    });
}

// Checks one level template for CheckLevels. weapons may be null when the content has no
// WeaponManager; the open indices are then left unchecked, as there is no catalogue to compare
// them with.
void CheckLevel(const ContentLibrary& library, const SceneObject& level,
                const WeaponManager* weapons, Faults& faults) {
    auto* display = level.GetComponent<LevelDisplay>();
    if (!display) {
        faults.push_back(library.FaultAt(level, "level template '" + level.Name() + "' needs a LevelDisplay on its top object"));
        // Everything below reads display or belongs to a proper level, so one fault is enough
        // here.
        return;
    }
    if (!display->_spline)
        faults.push_back(library.FaultAt(level, "LevelDisplay._spline needs the level's track path"));
    if (weapons) {
        int catalogue = static_cast<int>(weapons->weaponReferenceList.size());
        // Both ends are tested: a level's index must lie from 0 to catalogue - 1.
        for (int index : {display->firstOpenIndex, display->secondOpenIndex})
            if (index < 0 || index >= catalogue)
                faults.push_back(library.FaultAt(level, "LevelDisplay open index " + std::to_string(index) +
                                                            " is not a position in the weapon catalogue of " +
                                                            std::to_string(catalogue)));
    }
    if (level.GetComponent<TrackBuilder>()) return;  // its finish is laid out, and checked, with the track
    std::vector<FinishPlatform*> finishes;
    level.GetComponentsInChildren(finishes, true);
    if (finishes.empty())
        faults.push_back(library.FaultAt(level, "a level needs a finish platform"));
    // Each finish found is judged, and the fault names the platform itself instead of the level.
    // Position() is compared with zero, so a platform at exactly z = 0 is refused.
    for (FinishPlatform* finish : finishes)
        if (finish->Owner().transform.Position().z <= 0)
            faults.push_back(library.FaultAt(finish->Owner(), "the finish platform must stand at a positive z"));
}

void CheckLevels(const ContentLibrary& library, Faults& faults) {
    const WeaponManager* weapons = nullptr;
    // Should there be several WeaponManagers, the last one visited supplies the catalogue. It is
    // looked up before the levels are walked because each CheckLevel call needs it.
    ForEach<WeaponManager>(library, [&](const SceneObject&, WeaponManager& m) { weapons = &m; });
    ForEach<LevelManager>(library, [&](const SceneObject& o, LevelManager& m) {
        // Empty slots in the level list are passed over without a fault, whereas a missing
        // tutorial level is reported.
        for (auto& level : m.levelTemplateList)
            if (level) CheckLevel(library, *level, weapons, faults);
        if (m.tutorialLevel) CheckLevel(library, *m.tutorialLevel, weapons, faults);
        else faults.push_back(library.FaultAt(o, "LevelManager.tutorialLevel needs the tutorial's level template"));
        // An unset player template raises no fault here; only one that is set has to contain a
        // PlayerDisplay.
        if (m.playerTemplate) {
            std::vector<PlayerDisplay*> leaders;
            m.playerTemplate->GetComponentsInChildren(leaders, true);
            if (leaders.empty())
                faults.push_back(library.FaultAt(*m.playerTemplate, "the player template needs a PlayerDisplay"));
        }
    });
}

// Two path followers are needed around a leader: one on its parent and one on the object that
// marks where enemies spawn. Each is reported on its own.
void CheckPlayers(const ContentLibrary& library, Faults& faults) {
    ForEach<PlayerDisplay>(library, [&](const SceneObject& o, PlayerDisplay& p) {
        if (!o.Parent() || !o.Parent()->GetComponent<PathFollower>())
            faults.push_back(library.FaultAt(o, "the leader's parent needs a PathFollower"));
        if (!p.enemySpawnPosition || !p.enemySpawnPosition->GetComponent<PathFollower>())
            faults.push_back(library.FaultAt(o, "PlayerDisplay.enemySpawnPosition needs an object with a PathFollower"));
    });
}

// Tests gates from both sides: each GateDisplay needs its parts, and objects that merely carry the
// gate tag need a GateDisplay.
void CheckGates(const ContentLibrary& library, Faults& faults) {
    ForEach<GateDisplay>(library, [&](const SceneObject& o, GateDisplay& g) {
        if (!g.positions || g.positions->transform.ChildCount() < 5)
            faults.push_back(library.FaultAt(o, "GateDisplay.positions needs at least five children"));
        if (!g.personTemplate || !g.personTemplate->GetComponent<PersonDisplay>())
            faults.push_back(library.FaultAt(o, "GateDisplay.personTemplate needs a template with a PersonDisplay"));
        if (!o.Parent()) faults.push_back(library.FaultAt(o, "a gate needs a root object above it"));
    });
    // The leader stops at anything tagged "Gate" and waits for it to break.
    library.ForEachObject([&](const SceneObject& o) {
        // A tag is no component, so this goes through all objects directly. Tagged objects without
        // a collider are allowed.
        if (o.Tag() == "Gate" && o.GetComponent<Collider>() && !o.GetComponent<GateDisplay>())
            faults.push_back(library.FaultAt(o, "an object tagged \"Gate\" with a collider needs a GateDisplay"));
    });
}

// Searches the whole subtree, so persons may be grouped under objects in between.
void CheckCrowds(const ContentLibrary& library, Faults& faults) {
    ForEach<CrowdDisplay>(library, [&](const SceneObject& o, CrowdDisplay&) {
        std::vector<PersonDisplay*> persons;
        o.GetComponentsInChildren(persons, true);
        if (persons.empty()) faults.push_back(library.FaultAt(o, "a crowd group needs persons below it"));
    });
}

void CheckFinishes(const ContentLibrary& library, Faults& faults) {
    ForEach<FinishPlatform>(library, [&](const SceneObject& o, FinishPlatform& f) {
        auto* trigger = o.GetComponent<BoxCollider>();
        if (!trigger || !trigger->isTrigger) {
            faults.push_back(library.FaultAt(o, "a finish platform needs a trigger BoxCollider"));
            // The size and centre of the trigger are read below, so there is nothing more to test
            // without it.
            return;
        }
        if (!f.gatePositions) {
            faults.push_back(library.FaultAt(o, "FinishPlatform.gatePositions is missing"));
            return;
        }
        // Brings the mark into the platform's own space and measures from the trigger's centre, so
        // a turned or moved platform needs no special case. With centre (0, 1, 0) and size (10, 2,
        // 6), a mark at local (4, 1.5, -3) becomes (4, 0.5, -3) against half sizes (5, 1, 3) and
        // passes, since the border counts as inside.
        Vec3 local = o.transform.InverseTransformPoint(f.gatePositions->transform.Position()) - trigger->center;
        Vec3 half = trigger->size * 0.5f;
        if (std::abs(local.x) > half.x || std::abs(local.y) > half.y || std::abs(local.z) > half.z)
            faults.push_back(library.FaultAt(o, "FinishPlatform.gatePositions must lie inside the platform's trigger"));
    });
}

// The finish screen opens through these without looking twice.
void CheckCanvas(const ContentLibrary& library, Faults& faults) {
    ForEach<CanvasManager>(library, [&](const SceneObject& o, CanvasManager& c) {
        // Takes the common base of the references, so that fields of different types can share one
        // test. Each unset field gets its own fault.
        auto need = [&](const char* field, const RefBase& ref) {
            if (!ref)
                faults.push_back(library.FaultAt(o, std::string("CanvasManager.") + field + " must be set: the finish screen uses it"));
        };
        need("finishInfoText", c.finishInfoText);
        need("nextLevelButton", c.nextLevelButton);
        need("retryLevelButton", c.retryLevelButton);
        need("inGameRect", c.inGameRect);
        need("finishRect", c.finishRect);
    });
}

// The lunge divides by the chase speed, and a chase at no speed never ends.
void CheckEnemySpeed(const ContentLibrary& library, Faults& faults) {
    ForEach<LevelManager>(library, [&](const SceneObject& o, LevelManager& m) {
        // Written as a negation so that NaN is refused along with zero and negative speeds; a test
        // for <= 0 would let NaN through.
        if (!(m.enemyMovementSpeed > 0))
            faults.push_back(library.FaultAt(o, "LevelManager.enemyMovementSpeed must be positive, is " +
                                                    std::to_string(m.enemyMovementSpeed)));
        for (size_t i = 0; i < m.enemyTemplateList.size(); ++i)
            if (!m.enemyTemplateList[i] || !m.enemyTemplateList[i]->GetComponent<EnemyDisplay>())
                faults.push_back(library.FaultAt(
                    o, "LevelManager.enemyTemplateList[" + std::to_string(i) + "] needs an EnemyDisplay"));
    });
}

// Enemies and lizards drive their own agent, controller and collider and
// raise their dead flag.
void CheckCharacterParts(const ContentLibrary& library, const SceneObject& o, const char* kind, Faults& faults) {
    // Any missing part leads to the same single fault, which lists all four, so an object lacking
    // three of them is still reported once.
    if (!o.GetComponent<NavAgent>() || !o.GetComponent<Animator>() || !o.GetComponent<Collider>() ||
        !o.GetComponent<DeadChecker>())
        faults.push_back(library.FaultAt(o, std::string(kind) +
                                                " needs a NavAgent, an Animator, a trigger collider and a DeadChecker on its object"));
}

void CheckEnemies(const ContentLibrary& library, Faults& faults) {
    ForEach<EnemyDisplay>(library, [&](const SceneObject& o, EnemyDisplay&) {
        CheckCharacterParts(library, o, "an enemy", faults);
    });
    ForEach<LizzardDisplay>(library, [&](const SceneObject& o, LizzardDisplay& l) {
        CheckCharacterParts(library, o, "a lizard", faults);
        if (!l.targetPos) faults.push_back(library.FaultAt(o, "LizzardDisplay.targetPos needs the lizard's landing mark"));
    });
}

// Components that copy an object they refer to while the game runs.
struct CopiedSource {
    // The object that carries the copying component. Both pointers refer to objects of the library
    // and are borrowed, so a list of these must not outlive it.
    const SceneObject* holder;
    // Component and field as shown in the fault, with the position for lists, such as
    // "LevelManager.enemyTemplateList[2]".
    std::string field;
    const SceneObject* source;
};

// Collects every reference known to be copied at run time. Unset references are dropped, so source
// can be dereferenced without a test. A new component field that copies an object has to be added
// here, or CheckCopiedSources can't see loops through it.
std::vector<CopiedSource> CopiedSources(const ContentLibrary& library) {
    std::vector<CopiedSource> out;
    auto add = [&](const SceneObject& holder, const std::string& field, const Ref<SceneObject>& source) {
        if (source) out.push_back({&holder, field, source.Get()});
    };
    auto addList = [&](const SceneObject& holder, const std::string& field, const std::vector<Ref<SceneObject>>& list) {
        // Uses the position in the original list, so empty slots don't shift the numbers shown in
        // faults.
        for (size_t i = 0; i < list.size(); ++i) add(holder, field + "[" + std::to_string(i) + "]", list[i]);
    };
    ForEach<LevelManager>(library, [&](const SceneObject& o, LevelManager& m) {
        addList(o, "LevelManager.enemyTemplateList", m.enemyTemplateList);
        addList(o, "LevelManager.levelTemplateList", m.levelTemplateList);
        add(o, "LevelManager.tutorialLevel", m.tutorialLevel);
        add(o, "LevelManager.playerTemplate", m.playerTemplate);
        add(o, "LevelManager.bulletTemplate", m.bulletTemplate);
        add(o, "LevelManager.ballBulletTemplate", m.ballBulletTemplate);
    });
    ForEach<WeaponManager>(library, [&](const SceneObject& o, WeaponManager& m) {
        addList(o, "WeaponManager.weaponReferenceList", m.weaponReferenceList);
    });
    ForEach<ObstacleDisplay>(library, [&](const SceneObject& o, ObstacleDisplay& d) {
        addList(o, "ObstacleDisplay.spawnObjectTemplateList", d.spawnObjectTemplateList);
    });
    ForEach<GateDisplay>(library, [&](const SceneObject& o, GateDisplay& g) { add(o, "GateDisplay.personTemplate", g.personTemplate); });
    ForEach<AimLineManager>(library, [&](const SceneObject& o, AimLineManager& a) {
        add(o, "AimLineManager.sphereTemplate", a.sphereTemplate);
    });
    ForEach<ObjectHit>(library, [&](const SceneObject& o, ObjectHit& h) { add(o, "ObjectHit.hitBlast", h.hitBlast); });
    ForEach<Fire>(library, [&](const SceneObject& o, Fire& f) {
        add(o, "Fire.bulletParticleLine", f.bulletParticleLine);
        add(o, "Fire.blastParticleLine", f.blastParticleLine);
    });
    ForEach<TrackBuilder>(library, [&](const SceneObject& o, TrackBuilder& b) { add(o, "TrackBuilder.finish", b.finish); });
    return out;
}

// A copy holds every copier inside what it copies, and each of those copies
// again once it starts: when the copies lead back to the first, they go on
// without end. Each copier on such a loop is refused; the simplest loop is an
// object that copies its own object or one above it.
void CheckCopiedSources(const ContentLibrary& library, Faults& faults) {
    std::vector<CopiedSource> copies = CopiedSources(library);
    // next[i]: the copiers that a copy made by copies[i] holds.
    std::vector<std::vector<size_t>> next(copies.size());
    // Compares all pairs: j follows i when the holder of j is the source of i or lies below it,
    // for then each copy made by i brings a copier j with it.
    for (size_t i = 0; i < copies.size(); ++i)
        for (size_t j = 0; j < copies.size(); ++j)
            if (copies[j].holder->IsChildOf(*copies[i].source)) next[i].push_back(j);
    // Each copier gets a search of its own, so every member of a loop is reported at its own
    // object. One that only leads into a loop without being on it raises no fault.
    for (size_t first = 0; first < copies.size(); ++first) {
        const CopiedSource& c = copies[first];
        // The shortest loop is handled apart, as it needs no search and has a plainer message.
        if (c.holder->IsChildOf(*c.source)) {
            faults.push_back(library.FaultAt(*c.holder, c.field + " copies " + Quoted(c.source->Name()) +
                                                            ", which holds this object itself: the copy would copy itself without end"));
            continue;
        }
        // A search from `first` for a way back to it; `from` keeps the way.
        std::vector<size_t> from(copies.size(), copies.size());
        // Entries still to be followed, the last added first. In from, the value copies.size() is
        // no valid index and stands for "not reached yet".
        std::vector<size_t> stack{first};
        bool loops = false;
        while (!stack.empty() && !loops) {
            size_t at = stack.back();
            stack.pop_back();
            for (size_t to : next[at]) {
                // Tested before the mark for visited entries, so the way back to the start is
                // noticed as soon as it turns up. from[first] is set only here and keeps the last
                // step of the loop.
                if (to == first) {
                    from[first] = at;
                    loops = true;
                    break;
                }
                // Each entry is put on the stack at most once, so the search also ends when it
                // runs into a loop that doesn't contain first.
                if (from[to] != copies.size()) continue;
                from[to] = at;
                stack.push_back(to);
            }
        }
        if (!loops) continue;
        std::vector<std::string> names;
        // Walks from the last step back to the start. If 0 leads to 1, 1 to 2 and 2 to 0, then
        // from[0] = 2, from[2] = 1 and from[1] = 0, and the sources are gathered in the order 2,
        // 1, 0. The loop needs no end condition of its own, since each entry on the way was
        // reached from first.
        for (size_t at = from[first];; at = from[at]) {
            names.push_back(Quoted(copies[at].source->Name()));
            if (at == first) break;
        }
        std::string chain;
        // Reads the names backwards to restore the order of copying. Comparing before the
        // decrement lets the unsigned k stop at 0 without wrapping round.
        for (size_t k = names.size(); k-- > 0;) chain += (chain.empty() ? "" : ", which copies ") + names[k];
        faults.push_back(library.FaultAt(*c.holder, c.field + " copies " + chain + ", which copies this object again: the copies would go on without end"));
    }
}

}  // namespace

// Has to run before the content checks do, as they can only use what has been added. The checks
// for tracks are kept in their own module and join through RegisterTrackChecks.
void RegisterGameChecks() {
    ContentChecks::Add("game.weapons", CheckWeaponManager);
    ContentChecks::Add("game.levels", CheckLevels);
    ContentChecks::Add("game.player", CheckPlayers);
    ContentChecks::Add("game.gates", CheckGates);
    ContentChecks::Add("game.crowds", CheckCrowds);
    ContentChecks::Add("game.finish", CheckFinishes);
    ContentChecks::Add("game.canvas", CheckCanvas);
    ContentChecks::Add("game.enemy_speed", CheckEnemySpeed);
    ContentChecks::Add("game.enemies", CheckEnemies);
    ContentChecks::Add("game.copied_sources", CheckCopiedSources);
    RegisterTrackChecks();
}

}  // namespace game
