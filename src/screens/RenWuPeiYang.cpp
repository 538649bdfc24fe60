/*
 * Shows one cultivation attribute at a time and buys its next level through the server. curcount
 * names the chosen attribute; UpdateUI looks up its level, then the table rows for that level and
 * the one above. A purchase goes from BtnUpGradeClick to the server and comes back in
 * OnUpgradeReply, which writes gold and level into GameData before any redraw. The panel therefore
 * never changes the account on its own guess.
 */
#include "screens/RenWuPeiYang.h"

#include "data/GameData.h"
#include "data/LoadResources.h"
#include "data/MusicController.h"
#include "engine/scene/Fields.h"
#include "engine/scene/Registry.h"
#include "engine/scene/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "net/LianTiS2C.h"
#include "net/ServerManager.h"
#include "net/ServerReply.h"
#include "screens/EnterGameView.h"
#include "screens/ServerRefusal.h"
#include "screens/Tips.h"

BW_COMPONENT(RenWuPeiYang);

void RenWuPeiYang::Fields(engine::FieldVisitor& v) {
    v("AllAtribute", AllAtribute);
    v("ZiLiIcon", ZiLiIcon);
    v("ZiLiVal", ZiLiVal);
    v("Title", Title);
    v("AddBuftitle", AddBuftitle);
    v("RuiJinVal", RuiJinVal);
    v("TitleRuiJinVal", TitleRuiJinVal);
    v("ShengManji", ShengManji);
    v("BtnShengJi", BtnShengJi);
    v("entergameview", entergameview);
    v("curcount", curcount);
}

void RenWuPeiYang::Awake() {
    for (size_t i = 0; i < AllAtribute.size(); ++i) {
        engine::Button* b = AllAtribute[i].Get();
        if (!b) continue;
        // The id follows the position in the list, so an empty slot does not shift the buttons
        // after it: the button at index 2 still chooses attribute 3.
        const int32_t id = static_cast<int32_t>(i) + 1;
        b->Bind([this, id] { SelectAttribute(id); });
    }
    if (engine::GameObject* up = BtnShengJi.Get()) {
        if (auto* b = up->GetComponent<engine::Button>()) {
            b->Bind([this] { BtnUpGradeClick(); });
        }
    }
}

void RenWuPeiYang::OnEnable() { UpdateUI(); }

// An id outside the list gives level 0. The id >= 1 test is needed because id 0 would turn into a
// huge index once cast to size_t.
int32_t RenWuPeiYang::LevelOf(int32_t id) {
    const size_t i = static_cast<size_t>(id - 1);
    return id >= 1 && i < GameData::LianTiAtributeLv.size() ? GameData::LianTiAtributeLv[i] : 0;
}

// Searches by the level column, so rows need not be in order. Null means the attribute has no rows
// or none at this level.
std::shared_ptr<CharUpgrade> RenWuPeiYang::GetCharUpDataByLv(int32_t id, int32_t lv) {
    const RecordList<CharUpgrade>* rows = GameData::CharUpgradeData.Find(id);
    if (!rows) return nullptr;
    for (const auto& r : *rows)
        if (r->level == lv) return r;
    return nullptr;
}

std::shared_ptr<CharUpgrade> RenWuPeiYang::GetNextCharUpDataByLv(int32_t id, int32_t lv) {
    return GetCharUpDataByLv(id, lv + 1);
}

void RenWuPeiYang::SelectAttribute(int32_t id) {
    if (MusicController::instance) MusicController::instance->PlayAudioSources(YinXiao::DianJi);
    curcount = id;
    UpdateUI();
}

void RenWuPeiYang::UpdateUI() {
    const int32_t lv = LevelOf(curcount);
    std::shared_ptr<CharUpgrade> current = GetCharUpDataByLv(curcount, lv);
    std::shared_ptr<CharUpgrade> next = GetNextCharUpDataByLv(curcount, lv);
    const RecordList<CharUpgrade>* rows = GameData::CharUpgradeData.Find(curcount);
    const size_t count = rows ? rows->size() : 0;

    // Both tests matter. With ten rows for levels 0 to 9, level 9 passes 9 < 10 but has no next
    // row; with rows for levels 1 to 10, level 10 fails the count test.
    const bool belowMax = lv < static_cast<int32_t>(count) && next;
    if (ShengManji) ShengManji->SetActive(!belowMax);
    if (BtnShengJi) BtnShengJi->SetActive(belowMax);
    if (engine::Text* price = RuiJinVal.Get()) {
        price->gameObject().SetActive(belowMax);
        // The price stands on the row of the level being bought, not on the current one. next may
        // be null at the maximum, so it is read only below it.
        if (belowMax) price->text = "X" + std::to_string(next->cost);
    }
    if (engine::Image* icon = ZiLiIcon.Get())
        icon->sprite = current ? LoadResources::LoadSprite(*GetWorld(), "UI/RenWuYangCheng/" + current->res) : nullptr;
    // A level without a row, such as 0 in a table that starts at 1, leaves icon, name and bonus
    // blank but still shows "LV0".
    if (engine::Text* t = ZiLiVal.Get()) t->text = "LV" + std::to_string(lv);
    if (engine::Text* t = AddBuftitle.Get()) t->text = current ? current->title : "";
    if (engine::Text* t = TitleRuiJinVal.Get()) t->text = std::to_string(GameData::UserLoginData.role_data.Gold);
    if (engine::Text* t = Title.Get()) t->text = current ? current->name : "";
    // The chosen attribute's button carries the marker "Select".
    for (size_t i = 0; i < AllAtribute.size(); ++i)
        if (engine::Button* b = AllAtribute[i].Get())
            if (engine::GameObject* mark = b->gameObject().Find("Select"))
                mark->SetActive(static_cast<int32_t>(i) + 1 == curcount);
}

void RenWuPeiYang::BtnUpGradeClick() {
    std::shared_ptr<CharUpgrade> next = GetNextCharUpDataByLv(curcount, LevelOf(curcount));
    if (!next) return;  // at the maximum the button is hidden
    // An early refusal that saves a request. Gold equal to the cost is enough: 50 gold buys a
    // level costing 50.
    if (GameData::UserLoginData.role_data.Gold < next->cost) {
        Tips::Show(gameObject(), kTooLittleGold);
        return;
    }
    if (!ServerManager::Instance) {
        Tips::Show(gameObject(), ServerRefusal::kUnreachable);
        return;
    }
    if (MusicController::instance) MusicController::instance->PlayAudioSources(YinXiao::DianJi);
    // Nothing is paid here: the reply carries the gold left.
    const int32_t id = curcount;
    HttpParams param = ServerManager::Credentials();
    param.Add("id", id);
    engine::Handle<RenWuPeiYang> self(this);
    ServerManager::Instance->UpLianTiByID(std::move(param),
                                          [self, id](const std::string& text) { OnUpgradeReply(self, id, text); });
}

// Static, with a handle to the panel, so that it can run after the panel is destroyed. A refused
// upgrade changes nothing in the account and only shows a message if the panel still exists.
void RenWuPeiYang::OnUpgradeReply(engine::Handle<RenWuPeiYang> panel, int32_t id, const std::string& text) {
    LianTiS2C reply;
    if (!ServerReply::ReadSuccess(text, reply)) {
        if (RenWuPeiYang* p = panel.Get()) Tips::Show(p->gameObject(), ServerRefusal::MessageFor(text, kFailed));
        return;
    }
    GameData::UserLoginData.role_data.Gold = reply.Gold;
    const size_t i = static_cast<size_t>(id - 1);
    // The level is taken from the reply rather than raised by one, so the local value follows the
    // server's.
    if (id >= 1 && i < GameData::LianTiAtributeLv.size()) GameData::LianTiAtributeLv[i] = reply.level;
    // Every upgrade bought counts toward the cultivation achievements.
    GameData::LianTiCount += 1;
    // From here on only display work remains, which needs a living panel.
    RenWuPeiYang* p = panel.Get();
    if (!p) return;
    p->UpdateUI();
    if (EnterGameView* main = p->entergameview.Get()) main->UpdateUI();
    Tips::Show(p->gameObject(), kUpgraded);
}
