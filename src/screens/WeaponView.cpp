/*
 * Shows the weapons page by page, upgrades them with souls and lets the player choose the one in
 * use. A page is a position in the weapon table, whose key is the weapon's id; the account's own
 * record under that id supplies level, progress and lock. UpdateUI draws the page and
 * UpdateSkinView the list of weapons, both from GameData. Requests carry the weapon's id, and the
 * static reply handlers change GameData first and then redraw the panel if it still exists.
 */
#include "screens/WeaponView.h"

#include <algorithm>

#include "data/GameData.h"
#include "data/MusicController.h"
#include "data/WeaponUnlock.h"
#include "engine/core/Log.h"
#include "engine/draw/AnimationPlayer.h"
#include "engine/scene/Fields.h"
#include "engine/scene/Registry.h"
#include "engine/scene/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "net/ServerManager.h"
#include "net/ServerReply.h"
#include "net/UpWeaponReply.h"
#include "screens/ServerRefusal.h"
#include "screens/Tips.h"

BW_COMPONENT(WeaponView);

namespace {

// Unassigned handles are skipped, so the page code can switch its widgets without testing each
// one.
void Show(const WeaponView::Ref& o, bool shown) {
    if (o) o->SetActive(shown);
}

void SetText(const engine::Handle<engine::Text>& t, const std::string& text) {
    if (t) t->text = text;
}

// The page of weapon `id` in the weapon table's order, or -1.
int PageOf(int32_t id) {
    // Goes by the table's order, because pages and the unlocking of the next weapon both follow
    // it.
    for (size_t i = 0; i < GameData::AllWeapon.size(); ++i)
        if (GameData::AllWeapon.KeyAt(i) == id) return static_cast<int>(i);
    return -1;
}

}  // namespace

// The page number is visited along with the widgets. UpdateUI clamps it before use, so a value out
// of range does no harm there.
void WeaponView::Fields(engine::FieldVisitor& v) {
    v("WeaponName", WeaponName);
    v("BuffName", BuffName);
    v("Descript", Descript);
    v("YongYouLinghunVal", YongYouLinghunVal);
    v("Star_1Bg", Star_1Bg);
    v("Star_2Bg", Star_2Bg);
    v("Star_3Bg", Star_3Bg);
    v("Star_4Bg", Star_4Bg);
    v("Star_5Bg", Star_5Bg);
    v("Star_1", Star_1);
    v("Star_2", Star_2);
    v("Star_3", Star_3);
    v("Star_4", Star_4);
    v("Star_5", Star_5);
    v("Slidebg", Slidebg);
    v("SliderImg", SliderImg);
    v("RateText", RateText);
    v("Btnlvup", Btnlvup);
    v("YongYou", YongYou);
    v("ManJi", ManJi);
    v("WeiJieSuo", WeiJieSuo);
    v("Dao1", Dao1);
    v("Dao2", Dao2);
    v("Dao3", Dao3);
    v("Dao4", Dao4);
    v("Dao_2", Dao_2);
    v("Dao_3", Dao_3);
    v("Dao_4", Dao_4);
    v("BaoPo", BaoPo);
    v("SkinView", SkinView);
    v("AllWuQi", AllWuQi);
    v("BtnLeft", BtnLeft);
    v("BtnRight", BtnRight);
    v("BtnSkin", BtnSkin);
    v("curpage", curpage);
}

void WeaponView::Awake() {
    // A missing button is passed over, so the remaining ones still get their handlers.
    auto bind = [](engine::Button* b, std::function<void()> fn) {
        if (!b) return;
        b->Bind(std::move(fn));
    };
    bind(BtnLeft.Get(), [this] { BtnLeftClick(); });
    bind(BtnRight.Get(), [this] { BtnRightClick(); });
    bind(BtnSkin.Get(), [this] { BtnSkinClick(); });
    if (Btnlvup) bind(Btnlvup->GetComponent<engine::Button>(), [this] { BtnShengJiClick(); });
}

void WeaponView::OnEnable() { UpdateUI(); }

// Returns a pointer into the account's list, through which the reply handlers change the record
// itself. It is nullptr for a weapon the account has no record of.
WeaponInfo* WeaponView::GetWeaponDataById(int32_t id) {
    for (WeaponInfo& w : GameData::WeaponInfoData)
        if (w.id == id) return &w;
    return nullptr;
}

// Rows are matched by their level field, not by their position, and a level without a row gives
// nullptr.
std::shared_ptr<Weapon> WeaponView::GetWeaponByIDAndLv(int32_t id, int32_t lv) {
    const RecordList<Weapon>* rows = GameData::AllWeapon.Find(id);
    if (!rows) return nullptr;
    for (const auto& r : *rows)
        if (r->level == lv) return r;
    return nullptr;
}

// At the last level there is no further row, so nullptr comes back and UpdateUI takes the need as
// 0.
std::shared_ptr<Weapon> WeaponView::GetNextLvWeaponById(int32_t id, int32_t lv) {
    return GetWeaponByIDAndLv(id, lv + 1);
}

// The second argument is ignored; the level comes from the account's record. The number of rows
// serves as the highest level: with five rows, level 4 is not yet the maximum and level 5 is. A
// weapon without rows counts as being at its maximum.
bool WeaponView::IsManJiByCurId(int32_t id, int32_t) {
    const WeaponInfo* info = GetWeaponDataById(id);
    const RecordList<Weapon>* rows = GameData::AllWeapon.Find(id);
    const int32_t lvl = info ? info->lvl : 0;
    return lvl >= static_cast<int32_t>(rows ? rows->size() : 0);
}

void WeaponView::UpdateUI() {
    // An empty table would give the clamp below an upper bound of -1, under its lower bound, which
    // std::clamp doesn't allow.
    if (GameData::AllWeapon.empty()) return;
    curpage = std::clamp(curpage, 0, static_cast<int32_t>(GameData::AllWeapon.size()) - 1);
    const int32_t id = GameData::AllWeapon.KeyAt(static_cast<size_t>(curpage));
    const WeaponInfo* info = GetWeaponDataById(id);
    // Without a record the level is taken as 0.
    const int32_t lvl = info ? info->lvl : 0;
    std::shared_ptr<Weapon> current = GetWeaponByIDAndLv(id, lvl);
    // A weapon the account does not know yet is shown by its first level.
    if (!current && !GameData::AllWeapon.ValueAt(static_cast<size_t>(curpage)).empty())
        current = GameData::AllWeapon.ValueAt(static_cast<size_t>(curpage)).front();
    std::shared_ptr<Weapon> next = GetNextLvWeaponById(id, lvl);

    const Ref* pictures[4] = {&Dao1, &Dao2, &Dao3, &Dao4};
    // The first weapon has no picture for the locked state, hence the null entry and the loops
    // over this array that begin at 1.
    const Ref* lockedPictures[4] = {nullptr, &Dao_2, &Dao_3, &Dao_4};
    const Ref* frames[5] = {&Star_1Bg, &Star_2Bg, &Star_3Bg, &Star_4Bg, &Star_5Bg};
    const Ref* stars[5] = {&Star_1, &Star_2, &Star_3, &Star_4, &Star_5};
    auto showStars = [&](bool shown) {
        for (int k = 0; k < 5; ++k) {
            Show(*frames[k], shown);
            Show(*stars[k], shown);
        }
    };
    // The bar, the upgrade button and the soul display are switched together, since they make
    // sense only while the weapon can still be upgraded.
    auto showProgress = [&](bool shown) {
        Show(Slidebg, shown);
        if (SliderImg) SliderImg->gameObject().SetActive(shown);
        Show(Btnlvup, shown);
        Show(YongYou, shown);
    };

    // A weapon without a record is drawn the same way as one that is still locked.
    if (info && info->unlock) {
        for (int p = 0; p < 4; ++p) Show(*pictures[p], p == curpage);
        for (int p = 1; p < 4; ++p) Show(*lockedPictures[p], false);
        showStars(true);
        showProgress(true);
        Show(WeiJieSuo, false);
        if (IsManJiByCurId(id, lvl)) {
            // The stars stay as they are: all five are shown.
            Show(ManJi, true);
            // Takes back the showProgress(true) from above, as nothing is left to upgrade.
            showProgress(false);
        } else {
            Show(ManJi, false);
            // Souls are read at each redraw, so the hint on the button follows the balance after
            // an upgrade.
            const int32_t souls = GameData::UserLoginData.role_data.LingHun;
            SetText(YongYouLinghunVal, std::to_string(souls));
            if (engine::GameObject* hint = Btnlvup ? Btnlvup->Find("SoulHint") : nullptr)
                if (auto* text = hint->GetComponent<engine::Text>()) text->text = SoulHintText(souls);
            // A weapon at level L shows L - 1 lit stars, at most five.
            for (int k = 1; k <= 5; ++k) Show(*stars[k - 1], lvl - 1 >= k);
            // With 30 experience and a need of 120 the bar is at 0.25 and the text reads "30/120".
            // Surplus experience stops at a full bar, and a need of 0 also counts as full, without
            // a division.
            const int32_t need = next ? next->linghun : 0;
            if (SliderImg)
                SliderImg->fillAmount = need > 0 ? std::clamp(static_cast<float>(info->exp) / need, 0.0f, 1.0f) : 1.0f;
            SetText(RateText, std::to_string(info->exp) + "/" + std::to_string(need));
        }
    } else {
        for (int p = 1; p < 4; ++p) Show(*lockedPictures[p], p == curpage);
        for (int p = 0; p < 4; ++p) Show(*pictures[p], false);
        showStars(false);
        showProgress(false);
        Show(WeiJieSuo, true);
        Show(ManJi, false);
    }
    // Every page names its weapon.
    if (current) {
        SetText(WeaponName, current->name);
        SetText(BuffName, current->bufname);
        SetText(Descript, current->descript);
    }
}

// The limit itself is not enough: the player needs at least one soul more, which is why the text
// names kSoulsNeeded + 1. BtnShengJiClick applies the same bound, so change both together.
std::string WeaponView::SoulHintText(int32_t souls) {
    if (souls > kSoulsNeeded) return kSoulHint;
    return "需拥有" + std::to_string(kSoulsNeeded + 1) + "灵魂才能铸魂";
}

void WeaponView::BtnLeftClick() {
    if (MusicController::instance) MusicController::instance->PlayAudioSources(YinXiao::DianJi);
    curpage -= 1;
    engine::Log(std::to_string(curpage));
    // The first page is the left end; the pages don't wrap around.
    if (curpage <= 0) curpage = 0;
    UpdateUI();
}

void WeaponView::BtnRightClick() {
    if (MusicController::instance) MusicController::instance->PlayAudioSources(YinXiao::DianJi);
    curpage += 1;
    engine::Log(std::to_string(curpage));
    // The right end follows the account's records, not the weapon table. With four records a tap
    // on page 3 gives 4 and falls back to 3. Without records the result is -1, which UpdateUI
    // raises to 0 as long as the table has entries.
    const int32_t count = static_cast<int32_t>(GameData::WeaponInfoData.size());
    if (curpage >= count) curpage = count - 1;
    UpdateUI();
}

void WeaponView::BtnShengJiClick() {
    // Answered on the spot from the local balance, before the table or the server is needed.
    if (GameData::UserLoginData.role_data.LingHun <= kSoulsNeeded) {
        Tips::Show(gameObject(), kTooFewSouls);
        return;
    }
    if (GameData::AllWeapon.empty()) return;
    if (!ServerManager::Instance) {
        Tips::Show(gameObject(), ServerRefusal::kUnreachable);
        return;
    }
    if (MusicController::instance) MusicController::instance->PlayAudioSources(YinXiao::DianJi);
    // The page is clamped again because KeyAt needs a valid position; the test for an empty table
    // above keeps the bounds in order.
    const int32_t id = GameData::AllWeapon.KeyAt(
        static_cast<size_t>(std::clamp(curpage, 0, static_cast<int32_t>(GameData::AllWeapon.size()) - 1)));
    HttpParams param = ServerManager::Credentials();
    param.Add("id", id);
    engine::Handle<WeaponView> self(this);
    // The id is captured with the request, so the reply is applied to the weapon that was upgraded
    // even if the player has turned the page meanwhile.
    ServerManager::Instance->UpWeaponData(std::move(param),
                                          [self, id](const std::string& text) { OnUpgradeReply(self, id, text); });
}

void WeaponView::OnUpgradeReply(engine::Handle<WeaponView> panel, int32_t id, const std::string& text) {
    UpWeaponReply reply;
    // The raw text is passed on for the message, because MessageFor reads the refusal code from it
    // by itself.
    if (!ServerReply::ReadSuccess(text, reply)) {
        if (WeaponView* p = panel.Get()) Tips::Show(p->gameObject(), ServerRefusal::MessageFor(text, kFailed));
        return;
    }
    WeaponInfo* info = GetWeaponDataById(id);
    if (!info) return;
    // The reply carries the new values, not differences, so they overwrite the record and the soul
    // balance. This happens whether or not the panel still exists.
    info->exp = reply.exp;
    info->lvl = reply.level;
    GameData::UserLoginData.role_data.LingHun = reply.LingHun;
    const RecordList<Weapon>* rows = GameData::AllWeapon.Find(id);
    // Finding rows also proves that the id is in the table, so PageOf can't return -1 here and the
    // conversion to size_t holds.
    if (rows && info->lvl >= static_cast<int32_t>(rows->size())) {
        // The last level: the next weapon of the table opens; the last
        // weapon opens nothing, and its panel is only refreshed.
        const auto opened = WeaponUnlock::OpenedBy(static_cast<size_t>(PageOf(id)), info->lvl, rows->size(),
                                                   GameData::AllWeapon.size());
        if (!opened) {
            if (WeaponView* p = panel.Get()) p->UpdateUI();
            return;
        }
        // The unlock is entered in the account's own record, so a weapon without one is passed
        // over.
        if (WeaponInfo* following = GetWeaponDataById(GameData::AllWeapon.KeyAt(*opened))) following->unlock = true;
    }
    // An upgrade that reached the last level but opened nothing has already returned above, so it
    // isn't counted here and plays no burst.
    GameData::ShenBingZhuHun += 1;
    if (WeaponView* p = panel.Get()) {
        p->UpdateUI();
        p->PlayBurst();
    }
}

// Plays the effect on a copy, so the original stays unchanged as a pattern and quick upgrades can
// overlap their bursts.
void WeaponView::PlayBurst() {
    engine::AnimationPlayer* source = BaoPo.Get();
    if (!source) return;
    engine::GameObject* bg = gameObject().Find("bg");
    // Without an object named "bg" the copy goes beside the original.
    if (!bg) bg = source->gameObject().transform().Parent();
    engine::GameObject* copy = GetWorld()->Instantiate(source->gameObject(), bg, false);
    // Takes over the original's local position, measured from the parent chosen above.
    copy->transform().SetLocalPosition(source->transform().LocalPosition());
    engine::AnimationPlayer* burst = copy->GetComponent<engine::AnimationPlayer>();
    burst->Play("play");
    copy->SetActive(true);
    // The copy goes once its burst has played.
    engine::Handle<engine::GameObject> done(copy);
    // A handle is captured because the copy may already have gone when the animation reports its
    // end, for example together with its parent.
    burst->onFinished.Add([done](const std::string&) {
        if (done) done->GetWorld()->Destroy(done.Get());
    });
}

void WeaponView::BtnSkinClick() {
    if (MusicController::instance) MusicController::instance->PlayAudioSources(YinXiao::DianJi);
    Show(SkinView, true);
    UpdateSkinView();
}

void WeaponView::UpdateSkinView() {
    // Entry i stands for the account's record i. The loop ends with the shorter of the two lists,
    // so surplus entries are left as they are.
    for (size_t i = 0; i < GameData::WeaponInfoData.size() && i < AllWuQi.size(); ++i) {
        engine::GameObject* entry = AllWuQi[i].Get();
        if (!entry) continue;
        const WeaponInfo& w = GameData::WeaponInfoData[i];
        const int32_t id = w.id;
        auto text = [&](const char* path, const std::string& value) {
            engine::GameObject* o = entry->Find(path);
            if (engine::Text* t = o ? o->GetComponent<engine::Text>() : nullptr) t->text = value;
        };
        auto show = [&](const char* path, bool shown) {
            if (engine::GameObject* o = entry->Find(path)) o->SetActive(shown);
        };
        const RecordList<Weapon>* rows = GameData::AllWeapon.Find(id);
        // The name is taken from the first row whatever the weapon's level, and stays empty when
        // the table has no rows for it.
        text("name", rows && !rows->empty() ? rows->front()->name : "");
        // One of three states: a locked weapon shows neither button nor mark, the one in use shows
        // the mark "Image", and an unlocked one not in use shows the button that chooses it.
        if (!w.unlock) {
            text("shifoujiesuo", "未解锁");
            show("Button", false);
            show("Image", false);
        } else if (w.used) {
            text("shifoujiesuo", "已经解锁");
            show("Button", false);
            show("Image", true);
        } else {
            text("shifoujiesuo", "已经解锁");
            show("Button", true);
            show("Image", false);
            engine::GameObject* o = entry->Find("Button");
            if (engine::Button* b = o ? o->GetComponent<engine::Button>() : nullptr) {
                b->Bind([this, id] { ChooseWeapon(id); });
            }
        }
    }
}

// Changes nothing locally; the marks move only when OnChangeReply sees the server's success.
void WeaponView::ChooseWeapon(int32_t id) {
    if (!ServerManager::Instance) {
        Tips::Show(gameObject(), ServerRefusal::kUnreachable);
        return;
    }
    if (MusicController::instance) MusicController::instance->PlayAudioSources(YinXiao::DianJi);
    HttpParams param = ServerManager::Credentials();
    param.Add("id", id);
    engine::Handle<WeaponView> self(this);
    ServerManager::Instance->ChangeWeapon(std::move(param),
                                          [self, id](const std::string& text) { OnChangeReply(self, id, text); });
}

void WeaponView::OnChangeReply(engine::Handle<WeaponView> panel, int32_t id, const std::string& text) {
    // Only a change the server made is shown: the battle picks its hero from it.
    if (!ServerRefusal::Succeeded(text)) {
        if (WeaponView* p = panel.Get()) Tips::Show(p->gameObject(), ServerRefusal::MessageFor(text, kChangeFailed));
        return;
    }
    // Every mark is cleared before the new one is set, so two weapons are never shown as in use.
    // An id without a record leaves none marked.
    for (WeaponInfo& w : GameData::WeaponInfoData) w.used = false;
    if (WeaponInfo* chosen = GetWeaponDataById(id)) chosen->used = true;
    // The choice affects only the list of weapons, so the page behind it isn't redrawn.
    if (WeaponView* p = panel.Get()) p->UpdateSkinView();
}
