// The panel's props half: a prop picked up, equipped or left; the props held,
// their detail boxes and throwing them away; the backpack.
#include <algorithm>
#include <string>

#include "battle/BattleInput.h"
#include "battle/PlayerController.h"
#include "battle_ui/FightView.h"
#include "data/EventManager.h"
#include "data/GameData.h"
#include "data/LoadResources.h"
#include "data/MusicController.h"
#include "data/Util.h"
#include "engine/core/Log.h"
#include "engine/core/Math.h"
#include "engine/render/Canvas.h"
#include "engine/scene/Time.h"
#include "engine/scene/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

namespace {
void Show(engine::GameObject* obj, bool on) {
    if (obj) obj->SetActive(on);
}
template <class W>
void Show(const engine::Handle<W>& widget, bool on) {
    if (widget) widget->gameObject().SetActive(on);
}
bool Held(const std::shared_ptr<BaseProp>& prop) {
    const auto& held = GameData::HaveProp;
    return std::find(held.begin(), held.end(), prop) != held.end();
}

// What kind of prop is on show, in its rarity's colour.
struct Kind {
    const char* text;
    const char* color;
};
Kind KindOf(const BaseProp& prop) {
    if (dynamic_cast<const SuperProp*>(&prop)) return {"超凡秘宝 · 令技能化为超凡形态", "#d9a441"};
    if (auto* c = dynamic_cast<const CommonProp*>(&prop)) {
        switch (c->rare) {
            case 3: return {"仙品装备", "#b98cff"};
            case 2: return {"灵品装备", "#58b6e8"};
            default: return {"凡品装备", "#7bd64a"};
        }
    }
    return {"", "#f4e6c8"};
}
}  // namespace

std::string FightView::PropNameOf(const BaseProp& prop) {
    if (auto* s = dynamic_cast<const SuperProp*>(&prop)) return s->name;
    if (auto* c = dynamic_cast<const CommonProp*>(&prop)) return c->name;
    return {};
}

std::string FightView::PropDescriptOf(const BaseProp& prop) {
    if (auto* s = dynamic_cast<const SuperProp*>(&prop)) return s->desript;
    if (auto* c = dynamic_cast<const CommonProp*>(&prop)) return c->desript;
    return {};
}

const engine::Sprite* FightView::PropIconOf(const BaseProp& prop) const {
    if (auto* s = dynamic_cast<const SuperProp*>(&prop)) return LoadResources::LoadSprite(*GetWorld(), "ChaoSkillIcon/" + s->res);
    if (auto* c = dynamic_cast<const CommonProp*>(&prop)) return LoadResources::LoadSprite(*GetWorld(), "Commonprop/" + c->res);
    return nullptr;
}

void FightView::GetProp(const std::shared_ptr<SuperProp>& prop) {
    time().SetTimeScale(0);
    Show(FrameView.Get(), false);  // no detail box left over from the last prop
    Show(PropView.Get(), true);
    curProp = prop;
    UpdatePropView();
}

void FightView::GetCommonProp(const std::shared_ptr<CommonProp>& data) {
    if (data->ID == kHealPropID) {
        // An instant heal, past the maximum too; nothing shows and the battle goes on.
        if (PlayerController* hero = Player.Get()) {
            hero->SetHp(hero->Hp() + data->heal);
            hero->HuiFuFromProp();
        }
        return;
    }
    time().SetTimeScale(0);
    Show(FrameView.Get(), false);
    Show(PropView.Get(), true);
    curProp = data;
    UpdatePropView();
}

void FightView::UpdatePropView() {
    const bool shown = curProp != nullptr;
    Show(PropName, shown);
    Show(PropDescript, shown);
    Show(PropIcon, shown);
    Show(PropKind, shown);
    if (shown) {
        if (PropName) PropName->text = PropNameOf(*curProp);
        if (PropDescript) PropDescript->text = PropDescriptOf(*curProp);
        if (PropIcon) PropIcon->sprite = PropIconOf(*curProp);
        if (PropKind) {
            const Kind kind = KindOf(*curProp);
            PropKind->text = kind.text;
            PropKind->color = engine::Color32::Parse(kind.color).value_or(engine::Color32::White()).ToColor();
        }
    }
    FillPropRow(PropLayout.Get(), PropItem.Get(), &FightView::ShowFrameBox);
    UpdatePropCounts();
}

void FightView::UpdateBeiBaoView() {
    FillPropRow(BeiBaoLayout.Get(), BeiBaoItem.Get(), &FightView::BeiBaoInstruction);
    Show(BeiBaoEmpty.Get(), GameData::HaveProp.empty());
    UpdatePropCounts();
}

void FightView::FillPropRow(engine::GameObject* layout, engine::GameObject* item,
                            void (FightView::*onIcon)(const std::shared_ptr<BaseProp>&)) {
    if (!layout || !item) return;
    // Removal is deferred: every child present goes, even one made this frame.
    const std::vector<engine::GameObject*> old = layout->transform().Children();
    for (engine::GameObject* child : old) GetWorld()->Destroy(child);
    for (const auto& prop : GameData::HaveProp) {
        engine::GameObject* icon = GetWorld()->Instantiate(*item, layout);
        if (engine::Image* i = engine::FindComponent<engine::Image>(icon, "icon")) i->sprite = PropIconOf(*prop);
        icon->SetActive(true);
        if (engine::Button* b = engine::FindComponent<engine::Button>(icon, "Button")) {
            BattleInput::Bind(*b, [this, prop, onIcon] { (this->*onIcon)(prop); });
        }
    }
}

void FightView::UpdatePropCounts() {
    const size_t n = GameData::HaveProp.size();
    const std::string count = std::to_string(n) + "/" + std::to_string(kMaxProps);
    if (PropCount) PropCount->text = n >= kMaxProps ? "装备已满 " + count + "，点选一件可丢弃" : "已装备 " + count;
    if (BeiBaoCount) BeiBaoCount->text = "已装备 " + count;
}

void FightView::ShowFrameBox(const std::shared_ptr<BaseProp>& prop) {
    ShowBox(FrameView.Get(), prop, &FightView::UpdatePropView);
}

void FightView::BeiBaoInstruction(const std::shared_ptr<BaseProp>& prop) {
    ShowBox(BeiBaoFrameView.Get(), prop, &FightView::UpdateBeiBaoView);
}

void FightView::ShowBox(engine::GameObject* box, const std::shared_ptr<BaseProp>& prop, void (FightView::*view)()) {
    if (!box) return;
    box->SetActive(true);
    if (engine::Text* t = engine::FindComponent<engine::Text>(box, "title")) t->text = PropNameOf(*prop);
    if (engine::Text* t = engine::FindComponent<engine::Text>(box, "descript")) t->text = PropDescriptOf(*prop);
    if (engine::Image* i = engine::FindComponent<engine::Image>(box, "itembg/Image")) i->sprite = PropIconOf(*prop);
    if (engine::Button* b = engine::FindComponent<engine::Button>(box, "Button")) {
        engine::Handle<engine::GameObject> boxHandle(box);
        BattleInput::Bind(*b, [this, prop, boxHandle, view] { ThrowAway(prop, boxHandle, view); });
    }
}

void FightView::ThrowAway(const std::shared_ptr<BaseProp>& prop, engine::Handle<engine::GameObject> box,
                          void (FightView::*view)()) {
    auto& held = GameData::HaveProp;
    auto it = std::find(held.begin(), held.end(), prop);
    if (it == held.end()) return;
    held.erase(it);
    Show(box.Get(), false);
    // The time scale stays: the prop panel and the backpack keep the battle paused.
    if (auto super = std::dynamic_pointer_cast<SuperProp>(prop)) {
        const std::shared_ptr<Skill> skill = ApplySuperProp(*super, -1);
        (this->*view)();
        Show(box.Get(), false);
        EventManager::Fire(EventType::SkillChang, skill);
    } else if (auto common = std::dynamic_pointer_cast<CommonProp>(prop)) {
        ApplyCommonProp(Player.Get(), *common, -1);
        (this->*view)();
        Show(box.Get(), false);
    }
}

void FightView::BtnZhuangBeiClick() {
    if (!curProp) return;
    // Full, or already held: refused without a word; the panel stays and the
    // battle stays paused until the prop is left or a held one thrown away.
    if (Held(curProp) || GameData::HaveProp.size() > kMaxProps - 1) return;
    const auto super = std::dynamic_pointer_cast<SuperProp>(curProp);
    const auto common = std::dynamic_pointer_cast<CommonProp>(curProp);
    if (common) engine::Log("获得普通装备");
    GameData::HaveProp.push_back(curProp);
    std::shared_ptr<Skill> skill;
    if (super) skill = ApplySuperProp(*super, +1);
    if (common) ApplyCommonProp(Player.Get(), *common, +1);
    curProp = nullptr;
    UpdatePropView();
    Show(PropView.Get(), false);
    Resume();
    if (super) EventManager::Fire(EventType::SkillChang, skill);
}

void FightView::BtnDiuQiClick() {
    if (!curProp) return;
    curProp = nullptr;  // the prop is gone; nothing is applied
    Show(PropView.Get(), false);
    Resume();
}

void FightView::BeiBaoDianJi() {
    time().SetTimeScale(0);
    Show(BeiBaoFrameView.Get(), false);
    Show(BeiBaoView.Get(), true);
    UpdateBeiBaoView();
}

void FightView::BeiBaoClose() {
    Show(BeiBaoView.Get(), false);
    Resume();
}

// Resumes only; the control that calls it hides the backpack itself.
void FightView::BeiBaoGuanBi() { Resume(); }

void FightView::BtnDianJiClick() {
    if (MusicController::instance) MusicController::instance->PlayAudioSources(YinXiao::DianJi);
}

std::shared_ptr<Skill> FightView::ApplySuperProp(const SuperProp& prop, int sign) {
    const bool on = sign > 0;
    std::shared_ptr<Skill> k;
    for (const auto& s : GameData::UserData.HaveSkill) {
        if (s->ID != prop.superskillid) continue;
        s->isSuperSkill = on;
        k = s;  // the last one is the one changed
    }
    // Without such a skill the changes reach nothing the battle uses.
    if (!k) k = std::make_shared<Skill>();
    SuperSkill row;
    for (const auto& r : GameData::AllSuperSkill)
        if (r->ID == prop.superskillid) row = *r;

    // Each share is taken of the field's value just before its change, so
    // throwing the prop away does not restore a value exactly.
    const float f = static_cast<float>(sign);
    k->aoe += f * Util::GetValueRata(row.aoe, k->aoe);
    k->cd -= f * Util::GetValueRata(row.cd, k->cd);
    k->ejection += sign * row.cd;  // the row's cd, not its ejection
    k->count += sign * row.count;
    k->attack += sign * Util::GetValueRata(row.attackbuf, k->attack);
    k->staytime += f * Util::GetValueRata(row.staytime, k->staytime);
    k->decelerateval -= f * Util::GetValueRata(row.decelerateval, k->decelerateval);
    k->deceleratetime += f * Util::GetValueRata(row.deceleratetime, k->deceleratetime);
    k->rotatespeed += f * Util::GetValueRata(row.rotatespeed, k->rotatespeed);
    k->poisontime += f * static_cast<float>(row.cd);  // flat, the row's cd
    k->repel += f * Util::GetValueRata(row.repel, k->repel);
    k->frozen += f * Util::GetValueRata(row.frozen, k->frozen);
    k->hurtinterval += f * Util::GetValueRata(row.hurtinterval, k->hurtinterval);
    k->attack2 = row.attack2;
    k->count2 = row.count2;
    k->defdown = row.defdown;
    k->isSuperSkill = on;
    return k;
}

void FightView::ApplyCommonProp(PlayerController* hero, const CommonProp& p, int sign) {
    RoleBaseData& role = GameData::UserLoginData.role_data;
    const float f = static_cast<float>(sign);
    if (hero) {
        // A share of the base attack, truncated toward zero: 15 % of 90 is 13.
        hero->Attack += sign * Util::GetValueRata(p.attackbuf, role.BaseAttack);
        hero->Miss += f * p.miss;
        // Applied to the current speed both ways: +10 % then -10 % leaves 99 %.
        hero->SetSpeed(hero->Speed() * (1 + f * p.playerspedd / 100));
        hero->Defened += f * p.def;
    }
    role.EnemyAttackSpeed += f * p.enemyattackspeed;
    role.EnemyMoveSpeed += f * p.enemyspeed / 100 * 50;
}
