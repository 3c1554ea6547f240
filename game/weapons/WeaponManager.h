#pragma once
// The scene-wide weapon service: the catalogue, the per-level pool, the two
// call buttons, the count of crowd members free to board and the clicks.
#include <string>
#include <vector>

#include "platform/core/Scene.h"

namespace game {

using namespace platform;
class PersonDisplay;
class PlayerDisplay;

class WeaponManager : public Component {
    THRONG_COMPONENT(WeaponManager)
public:
    static inline Ref<WeaponManager> instance;
    std::vector<Ref<SceneObject>> weaponReferenceList;
    std::vector<Ref<SceneObject>> weaponList;
    std::vector<Ref<SceneObject>> buttonList;
    Ref<PlayerDisplay> _player;
    int activePersonCount = 0;
    std::string weaponIndex;
    int firstOpenIndex = 0;
    int secondOpenIndex = 0;
    bool actived01 = false;
    bool actived02 = false;
    bool tutorialHand = false;
    int decreaseValue = 1;
    bool used = false;

    void Fields(FieldVisitor& v) override;
    void OnCreate() override;
    void OnFrame() override;

    Routine ButtonChecker();
    void Tutorial(int index);
    Routine ButtonWait();
    void CallWeaponFromButton(int buttonIndex);

private:
    // The person component of each crowd member as last found, in crowd
    // order: counting the free members each frame reads these instead of
    // searching every member's components.
    struct KnownMember {
        SceneObject* object = nullptr;
        Ref<PersonDisplay> person;
    };
    PersonDisplay* PersonOf(SceneObject& member, size_t& cursor);

    std::vector<KnownMember> known_;
    std::vector<KnownMember> knownNext_;

    Routine CheckButton(int buttonIndex, int catalogueIndex, bool* actived);
    Routine Pulse(SceneObject& button);
    void SetInteractable(size_t buttonIndex, bool interactable);
};

}  // namespace game
