/*
 * Turns the achievement data in GameData into list entries and sends claims to the server.
 * UpdateUI makes one copy of Item for each type that still has a row at its current rank, and
 * fills it from a counter or from chapter progress. Claim sends the type, and a successful reply
 * is applied to the account before the list is drawn again from it. The screen keeps no progress
 * itself, so a full rebuild is how it catches up after a change.
 */
#include "screens/ChengJiuView.h"

#include <algorithm>

#include "data/GameData.h"
#include "data/MusicController.h"
#include "engine/scene/Fields.h"
#include "engine/scene/Registry.h"
#include "engine/scene/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "net/AccountSync.h"
#include "net/ServerManager.h"
#include "net/ServerReply.h"
#include "screens/EnterGameView.h"
#include "screens/Tips.h"

BW_COMPONENT(ChengJiuView);

namespace {

// A path the entry lacks is skipped, so an entry without some child still gets its other parts
// filled in.
void SetShown(engine::GameObject* entry, const char* path, bool shown) {
    if (engine::GameObject* o = entry->Find(path)) o->SetActive(shown);
}

void SetText(engine::GameObject* entry, const char* path, const std::string& text) {
    engine::GameObject* o = entry->Find(path);
    if (auto* t = o ? o->GetComponent<engine::Text>() : nullptr) t->text = text;
}

}  // namespace

void ChengJiuView::Fields(engine::FieldVisitor& v) {
    v("Content", Content);
    v("Item", Item);
    v("entergameview", entergameview);
}

// The first draw uses what GameData already holds, so the list does not wait for the server. The
// reply may arrive after the screen was closed or destroyed, hence the test of the handle and of
// the active state.
void ChengJiuView::OnEnable() {
    UpdateUI();
    // The server's counters and steps, with the kills not reported yet.
    engine::Handle<ChengJiuView> self(this);
    AccountSync::ReportKills([self](bool ok) {
        if (ok && self && self->gameObject().ActiveInHierarchy()) self->UpdateUI();
    });
}

// Lv is matched against the row's rank, not its position, and the first match wins. Null covers
// both an unknown type and a rank without a row.
std::shared_ptr<ChengJiu> ChengJiuView::GetChengJiuFromLv(int32_t type, int32_t Lv) {
    const RecordList<ChengJiu>* rows = GameData::AllChengJiu.Find(type);
    if (!rows) return nullptr;
    for (const auto& r : *rows)
        if (r->rank == Lv) return r;
    return nullptr;
}

// On false, *value is left untouched. Type 2 has no counter here; UpdateUI judges it by chapter.
bool ChengJiuView::ProgressOf(int32_t type, int32_t* value) {
    switch (type) {
        case 1: *value = GameData::KillEnemyCount; return true;
        case 4: *value = GameData::LianTiCount; return true;
        case 5: *value = GameData::QiuDaoCount; return true;
        case 6: *value = GameData::KanGuangGao; return true;
        case 7: *value = GameData::ShenBingZhuHun; return true;
        default: return false;
    }
}

void ChengJiuView::UpdateUI() {
    engine::GameObject* content = Content.Get();
    if (!content) return;
    // The list is rebuilt: the old entries go at once.
    std::vector<engine::GameObject*> old = content->transform().Children();
    // The loop walks a local copy of the child list, so destroying children cannot upset the
    // iteration.
    for (engine::GameObject* child : old) {
        child->SetActive(false);
        GetWorld()->Destroy(child);
    }
    if (!Item) return;
    const int32_t curChapter = GameData::UserLoginData.role_data.CurChapterLv;
    for (const auto& [type, rows] : GameData::AllChengJiu) {
        std::shared_ptr<ChengJiu> r = GetChengJiuFromLv(type, GameData::ChengJiuData.Get(type));
        if (!r) continue;  // every step of this type is claimed
        engine::GameObject* entry = GetWorld()->Instantiate(*Item, content);
        entry->SetActive(true);
        SetText(entry, "NotGet/descript", r->title);
        engine::GameObject* slide = entry->Find("NotGet/slidebg/slide");
        int32_t value = 0;
        if (ProgressOf(type, &value)) {
            const bool done = value >= r->cishu;
            // With cishu 20, a value of 15 fills 0.75 of the bar and 30 is held at 1.0, with the
            // text "20/20". A cishu of 0 counts as full, which avoids dividing by zero.
            if (auto* bar = slide ? slide->GetComponent<engine::Image>() : nullptr)
                bar->fillAmount = r->cishu > 0
                                      ? std::clamp(static_cast<float>(value) / static_cast<float>(r->cishu), 0.0f, 1.0f)
                                      : 1.0f;
            SetShown(entry, "NotGet/Get", done);
            SetShown(entry, "NotGet/weiwancheng", !done);
            SetText(entry, "NotGet/slidebg/progress",
                    std::to_string(std::min(value, r->cishu)) + "/" + std::to_string(r->cishu));
        } else if (type == 2) {
            // A chapter is cleared once the next one is open (the last one once the server counted its clear).
            const bool done = r->chapter < curChapter || r->chapter <= GameData::ChaptersCleared;
            // There is no partial progress for a chapter, so the bar is switched on or off whole.
            // With curChapter 4, chapter 3 is done, while chapter 4 also needs ChaptersCleared to
            // be at least 4.
            if (slide) slide->SetActive(done);
            SetShown(entry, "NotGet/Get", done);
            SetShown(entry, "NotGet/weiwancheng", !done);
            SetText(entry, "NotGet/slidebg/progress", done ? "已通关" : "未通关");
        }
        engine::GameObject* get = entry->Find("NotGet/Get");
        if (auto* button = get ? get->GetComponent<engine::Button>() : nullptr) {
            const int32_t t = type;
            button->Bind([this, t] { Claim(t); });
        }
    }
}

void ChengJiuView::Claim(int32_t type) {
    if (MusicController::instance) MusicController::instance->PlayAudioSources(YinXiao::DianJi);
    if (!ServerManager::Instance) {
        Tips::Show(gameObject(), kNotClaimed);
        return;
    }
    if (claiming_) return;  // one claim at a time
    // Set only after the early returns above, because the reply handler is what clears it.
    claiming_ = true;
    // The server checks the step, moves it on and pays; the list then shows its state.
    HttpParams param = ServerManager::Credentials();
    param.Add("id", type);
    engine::Handle<ChengJiuView> self(this);
    // Kills can go on rising while the request runs, so the count at sending is kept for
    // ApplyChengJiu.
    const int32_t killsAtSend = GameData::KillEnemyCount;
    ServerManager::Instance->ChengJiuReward(std::move(param), [self, killsAtSend](const std::string& text) {
        ChengJiuS2C reply;
        const bool claimed = ServerReply::ReadSuccess(text, reply);
        // Comes before the test of self: a claim that was paid must reach the account even if the
        // screen is gone.
        if (claimed) AccountSync::ApplyChengJiu(reply, killsAtSend);
        if (!self) return;
        self->claiming_ = false;
        if (!claimed) {
            // The list may be behind the server (a step claimed elsewhere): read its state again.
            Tips::Show(self->gameObject(), kNotClaimed);
            AccountSync::ReportKills([self](bool ok) {
                if (ok && self) self->UpdateUI();
            });
        }
        self->UpdateUI();
        if (EnterGameView* main = self->entergameview.Get()) main->UpdateUI();
    });
}
