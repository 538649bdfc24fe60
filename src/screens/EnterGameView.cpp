/*
 * Shows the account's gold and spirit stones and switches between the main screen and the chapter
 * list. UpdateUI writes both numbers and remembers them; Update compares them with the account
 * each frame and calls it again on a difference. Start chooses the screen from GameData::isFight,
 * and StartGame makes the same switch on a tap.
 */
#include "screens/EnterGameView.h"

#include <string>

#include "data/GameData.h"
#include "data/MusicController.h"
#include "engine/scene/Fields.h"
#include "engine/scene/Registry.h"
#include "engine/scene/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"

#include "net/AccountSync.h"

BW_COMPONENT(EnterGameView);

void EnterGameView::Fields(engine::FieldVisitor& v) {
    v("ChapterView", ChapterView);
    v("GoldVal", GoldVal);
    v("LingShiVal", LingShiVal);
    v("StartBtn", StartBtn);
}

void EnterGameView::Awake() {
    if (engine::Button* start = StartBtn.Get()) {
        start->Bind([this] { StartGame(); });
    }
}

void EnterGameView::OnEnable() { UpdateUI(); }

void EnterGameView::Start() {
    // Entering the main scene plays its track, while music is switched on.
    if (MusicController::instance) MusicController::instance->EnterScene();
    // Back from a battle (won, lost or left): the server counts its kills.
    if (AccountSync::UnreportedKills() > 0) AccountSync::ReportKills();
    // After a battle the player comes back to the chapter list.
    if (GameData::isFight) {
        // This object is switched off in the same step, so the two screens are not shown together.
        if (ChapterView) ChapterView->SetActive(true);
        gameObject().SetActive(false);
    } else {
        if (ChapterView) ChapterView->SetActive(false);
        gameObject().SetActive(true);
    }
}

void EnterGameView::Update() {
    const RoleBaseData& role = GameData::UserLoginData.role_data;
    // Comparing first avoids rebuilding the texts each frame.
    if (role.Gold != shownGold_ || role.LingShi != shownLingShi_) UpdateUI();
}

void EnterGameView::UpdateUI() {
    const RoleBaseData& role = GameData::UserLoginData.role_data;
    if (engine::Text* gold = GoldVal.Get()) gold->text = std::to_string(role.Gold);
    if (engine::Text* lingshi = LingShiVal.Get()) lingshi->text = std::to_string(role.LingShi);
    // Recorded even when a text handle is empty; otherwise Update would see a difference on every
    // frame.
    shownGold_ = role.Gold;
    shownLingShi_ = role.LingShi;
}

void EnterGameView::StartGame() {
    if (MusicController::instance) MusicController::instance->PlayAudioSources(YinXiao::DianJi);
    if (ChapterView) ChapterView->SetActive(true);
    gameObject().SetActive(false);
}
