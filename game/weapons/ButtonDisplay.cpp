/*
 * Shows a weapon's picture and a living/needed crew text on a call button, and passes its clicks
 * to the weapon manager. SetImage hides the hand, sets the picture and its size, and refreshes the
 * text last. While no player is held, WriteText also looks up the leader and the crew size the
 * weapon needs.
 */
#include "game/weapons/ButtonDisplay.h"

#include "game/flow/LevelManager.h"
#include "game/player/PlayerDisplay.h"
#include "game/weapons/WeaponDisplay.h"
#include "game/weapons/WeaponManager.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiRect.h"
#include "platform/ui/UiText.h"

namespace game {

void ButtonDisplay::Fields(FieldVisitor& v) {
    v("myIndex", myIndex, FieldRange::NonNegative());
    v("myImage", myImage);
    v("myCount", myCount);
    v("myCountText", myCountText);
    v("_player", _player);
    v("handImage", handImage);
}

void ButtonDisplay::ClickAction() { WeaponManager::instance->CallWeaponFromButton(myIndex); }

void ButtonDisplay::SetImage(const std::string& targetImage, Vec2 rect) {
    if (handImage) handImage->SetActive(false);
    if (myImage) {
        if (auto* area = myImage->Owner().GetComponent<UiRect>()) area->SetSize(rect);
        myImage->SetPicture(targetImage);
    }
    WriteText();
}

void ButtonDisplay::WriteText() {
    WeaponManager& weapons = *WeaponManager::instance;
    // Once a player is held this block is skipped, so the crew size is not searched for on each
    // refresh.
    if (!_player) {
        // A new level's leader: take this level's crew size of the weapon.
        if (LevelManager::instance->player) _player = LevelManager::instance->player->GetComponent<PlayerDisplay>();
        if (myIndex >= 0 && static_cast<size_t>(myIndex) < weapons.weaponReferenceList.size()) {
            auto* entry = weapons.weaponReferenceList[static_cast<size_t>(myIndex)]->GetComponent<WeaponDisplay>();
            for (auto& unit : weapons.weaponList) {
                auto* display = unit ? unit->GetComponent<WeaponDisplay>() : nullptr;
                if (display && entry && display->myIndex == entry->myIndex) {
                    myCount = display->openCount;
                    // Copied to the catalogue entry as well, because the manager compares its
                    // count of free persons with that entry when the button is clicked.
                    entry->openCount = display->openCount;
                    break;
                }
            }
        }
    }
    // With 7 living persons and a crew of 5 the text reads "7/5"; with no player it reads "0/5".
    int count = _player ? _player->LivingPersons() : 0;
    if (myCountText) myCountText->SetText(std::to_string(count) + "/" + std::to_string(myCount));
}

}  // namespace game
