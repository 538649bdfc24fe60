// What the win and loss panels show: the chapter, the battle's time, level
// and kills, the damage of each skill (longest bar first), and on a win what
// the server granted, or that it has not taken the win yet.
#include <algorithm>
#include <numeric>
#include <string>
#include <vector>

#include "battle/DamageMeter.h"
#include "battle_ui/FightView.h"
#include "data/GameData.h"
#include "data/LoadResources.h"
#include "data/Util.h"
#include "engine/scene/World.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace {
void SetText(engine::GameObject* obj, std::string_view path, const std::string& text) {
    if (engine::Text* t = engine::FindComponent<engine::Text>(obj, path)) t->text = text;
}
// The panel's right-hand button moves to the middle when its partner is hidden.
void CentreAlone(engine::GameObject* view, std::string_view button, bool alone) {
    engine::GameObject* b = view ? view->Find(button) : nullptr;
    if (auto* rect = b ? b->GetComponent<engine::RectTransform>() : nullptr) rect->anchoredPosition.x = alone ? 0 : 136;
}
void Clear(engine::GameObject* layout) {
    if (!layout) return;
    // Removal is deferred: every child present goes, even one made this frame.
    const std::vector<engine::GameObject*> old = layout->transform().Children();
    for (engine::GameObject* child : old) layout->GetWorld()->Destroy(child);
}

// The picture of a damage source: the equipped weapon for the blade, the
// skill's icon for a skill.
const engine::Sprite* SourceIcon(const engine::World& world, size_t source) {
    if (source == DamageBook::kBlade) {
        static constexpr const char* kWeapons[] = {"qinggang", "chixiao", "zhanlu", "xuanyuan"};
        size_t used = 0;
        for (size_t i = 0; i < GameData::WeaponInfoData.size() && i < std::size(kWeapons); ++i)
            if (GameData::WeaponInfoData[i].used) used = i;
        return LoadResources::LoadSprite(world, std::string("sprites/ui/weapon_") + kWeapons[used]);
    }
    for (const auto& s : GameData::UserData.HaveSkill)
        if (s && s->ID == static_cast<int32_t>(source)) return LoadResources::LoadSprite(world, "UI/SkillIcon/" + s->icon);
    return nullptr;
}
}  // namespace

void FightView::FillResults(engine::GameObject* view) {
    if (!view) return;
    if (view == FailView.Get()) CentreAlone(view, "Panel/BtnGet", revived_);
    SetText(view, "Panel/Table/Time/Value", Util::FormatTime(curtimesecond));
    SetText(view, "Panel/Table/Level/Value", "Lv." + std::to_string(GameData::CurExpLv));
    SetText(view, "Panel/Table/Kills/Value", std::to_string(kills_));

    // The sources that dealt damage, the most first (the blade before the
    // skills on a tie, the skills in id order).
    engine::GameObject* layout = view->Find("Panel/Damage");
    Clear(layout);
    std::vector<size_t> sources;
    for (size_t k = 0; k < DamageBook::kSources; ++k)
        if (damage_.damage[k] > 0) sources.push_back(k);
    std::stable_sort(sources.begin(), sources.end(),
                     [this](size_t a, size_t b) { return damage_.damage[a] > damage_.damage[b]; });
    if (engine::GameObject* none = view->Find("Panel/NoDamage")) none->SetActive(sources.empty());
    if (!layout || !DamageRow) return;
    const size_t shown = std::min<size_t>(sources.size(), kDamageRows);
    const double top = sources.empty() ? 1.0 : static_cast<double>(damage_.damage[sources.front()]);
    for (size_t i = 0; i < shown; ++i) {
        const size_t k = sources[i];
        engine::GameObject* row = GetWorld()->Instantiate(*DamageRow, layout);
        if (engine::Image* icon = engine::FindComponent<engine::Image>(row, "icon")) icon->sprite = SourceIcon(*GetWorld(), k);
        if (engine::Image* bar = engine::FindComponent<engine::Image>(row, "bar/Fill"))
            bar->fillAmount = static_cast<float>(static_cast<double>(damage_.damage[k]) / top);
        SetText(row, "value", std::to_string(damage_.damage[k]));
        row->SetName(std::string(DamageBook::SourceName(k)));
        row->SetActive(true);
    }
}

void FightView::FillRewards() {
    engine::GameObject* view = SucessView.Get();
    if (!view) return;
    engine::GameObject* layout = view->Find("Panel/Rewards");
    Clear(layout);
    std::string status;
    switch (pass_) {
        case PassState::Taken: break;
        case PassState::Retrying:
            status = retries_ == 0 ? "通关未能上报，奖励尚未保存，正在重试…"
                                   : "通关未能上报，奖励尚未保存，正在重试（第" + std::to_string(retries_) + "次）…";
            break;
        case PassState::Waiting: status = "正在上报通关…"; break;
        case PassState::Refused: status = "服务器未接受本次通关，奖励未发放"; break;
        case PassState::Offline:
        case PassState::None: status = "未连接服务器，本次奖励不会保存"; break;
    }
    // What the server granted, only once it took the win.
    struct Reward {
        const char* icon;
        int32_t amount;
    };
    std::vector<Reward> rewards;
    if (pass_ == PassState::Taken) {
        const PassLvRet::Granted& g = passReply_.granted;
        // A server that sends only the new spirit-stone total: the stones it added.
        const bool itemised = passReply_.has_totals || g.LingShi || g.Gold || g.LingHun || g.fragments;
        const int32_t stones = itemised ? g.LingShi : passReply_.lingshi - lingShiBefore_;
        for (const Reward& r :
             {Reward{"sprites/ui/icon_gold", g.Gold}, Reward{"sprites/ui/icon_lingshi", stones},
              Reward{"sprites/ui/icon_linghun", g.LingHun}, Reward{"sprites/ui/icon_suipian", g.fragments}})
            if (r.amount > 0) rewards.push_back(r);
        if (rewards.empty()) status = "本次通关没有奖励";
    }
    if (engine::GameObject* title = view->Find("Panel/RewardTitle")) title->SetActive(!rewards.empty());
    if (engine::Text* t = engine::FindComponent<engine::Text>(view, "Panel/Status")) {
        t->text = status;
        t->gameObject().SetActive(!status.empty());
    }
    // Nothing saved, nothing to double; the way back says what it is.
    const bool doubled = pass_ == PassState::Taken && !rewards.empty();
    if (engine::GameObject* d = view->Find("Panel/BtnDouble")) d->SetActive(doubled);
    CentreAlone(view, "Panel/BtnGet", !doubled);
    SetText(view, "Panel/BtnGet/Text", pass_ == PassState::Taken ? "领取" : "返回");
    if (!layout || !RewardRow) return;
    for (const Reward& r : rewards) {
        engine::GameObject* row = GetWorld()->Instantiate(*RewardRow, layout);
        if (engine::Image* icon = engine::FindComponent<engine::Image>(row, "icon"))
            icon->sprite = LoadResources::LoadSprite(*GetWorld(), r.icon);
        SetText(row, "amount", "+" + std::to_string(r.amount));
        row->SetActive(true);
    }
}
