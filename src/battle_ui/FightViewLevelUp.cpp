// The panel's experience half: levels from the FightExp table, the bar, and
// the level-up choice of skills to learn or upgrade.
#include <algorithm>
#include <string>

#include "battle/BattleInput.h"
#include "battle/PlayerController.h"
#include "battle_ui/FightView.h"
#include "data/EventManager.h"
#include "data/GameData.h"
#include "data/LoadResources.h"
#include "data/MusicController.h"
#include "data/SkillUpgrade.h"
#include "data/Util.h"
#include "engine/draw/AnimationPlayer.h"
#include "engine/scene/Time.h"
#include "engine/scene/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

namespace {
// The offers of one choice.
constexpr size_t kOffers = 3;

}  // namespace

int32_t FightView::LevelOf(float exp) {
    for (const auto& row : GameData::FightData)
        if (static_cast<float>(row->TotleLv) >= exp) return row->Lv;
    return 0;
}

void FightView::AddExp(float exp) {
    const auto& rows = GameData::FightData;
    const int32_t L = LevelOf(exp);
    if (L == 0) {
        // Past the last row: the top level with a full bar, and no level-up from it.
        const int32_t top = rows.empty() ? GameData::CurExpLv : rows.back()->Lv;
        if (Lv) Lv->text = "Lv." + std::to_string(top);
        if (JyJinDu) JyJinDu->fillAmount = 1;
        GameData::CurExpLv = top;
        return;
    }

    if (Lv) Lv->text = "Lv." + std::to_string(L);
    // The bar's divisor is the row at index L, the one after the level's own
    // row; the top level has none and shows a full bar.
    if (JyJinDu) {
        float fill = 1;
        if (L >= 0 && static_cast<size_t>(L) < rows.size() && rows[static_cast<size_t>(L)]->TotleLv > 0)
            fill = exp / static_cast<float>(rows[static_cast<size_t>(L)]->TotleLv);
        JyJinDu->fillAmount = std::clamp(fill, 0.0f, 1.0f);
    }

    // Several levels at once still give one choice.
    if (L > GameData::CurExpLv) {
        if (PlayerController* hero = Player.Get()) {
            hero->SetHp(hero->Hp() + hero->HealLv);
            if (hero->Hp() >= hero->HP) hero->SetHp(hero->HP);
        }
        time().SetTimeScale(0);
        if (MusicController::instance) MusicController::instance->PlayAudioSources(YinXiao::ShengJi);
        ShowSelectSkillView();
    }
    GameData::CurExpLv = L;
}

void FightView::ShowSelectSkillView() {
    if (SelectView) SelectView->SetActive(true);
    for (const auto& card : AllSkillItem)
        if (engine::Button* b = engine::FindComponent<engine::Button>(card.Get(), "Button")) b->onClick.RemoveAll();

    // Every skill, owned or not, that still has an upgrade row to offer.
    auto candidates = std::make_shared<RecordList<Skill>>();
    for (const auto& s : GameData::UserData.HaveSkill) {
        const RecordList<SkillUp>* rows = GameData::SkillExpLv.Find(s->ID);
        if (rows && !rows->empty()) candidates->push_back(s);
    }

    // Late in a long battle fewer than three skills may have rows left: as
    // many cards as there are; with none, the level-up heal was all and the
    // battle goes on.
    const size_t offers = std::min({kOffers, candidates->size(), AllSkillItem.size()});
    if (offers == 0) {
        if (SelectView) SelectView->SetActive(false);
        Resume();
        return;
    }

    const std::vector<int32_t> picks =
        Util::GetRandomSequence(static_cast<int32_t>(candidates->size()), static_cast<int32_t>(offers));
    for (size_t j = 0; j < AllSkillItem.size(); ++j) {
        engine::GameObject* card = AllSkillItem[j].Get();
        if (!card) continue;
        if (j >= offers) {
            card->SetActive(false);
            continue;
        }
        const size_t index = static_cast<size_t>(picks[j]);
        const std::shared_ptr<Skill>& c = (*candidates)[index];
        const RecordList<SkillUp>& U = *GameData::SkillExpLv.Find(c->ID);
        // Drawn for a skill not yet owned too, where it is not used.
        const size_t num = static_cast<size_t>(Util::GetRandomSequence(static_cast<int32_t>(U.size()), 1).front());

        if (engine::Text* t = engine::FindComponent<engine::Text>(card, "adddes"))
            t->text = c->ishave ? U[num]->desript : c->descript;
        if (engine::Text* t = engine::FindComponent<engine::Text>(card, "name")) t->text = c->name;
        if (engine::Image* i = engine::FindComponent<engine::Image>(card, "skillicon"))
            i->sprite = LoadResources::LoadSprite(*GetWorld(), "UI/SkillIcon/" + c->icon);
        // What the pick does to the level, for the player.
        if (engine::Text* t = engine::FindComponent<engine::Text>(card, "tag")) {
            if (!c->ishave) t->text = "新技能";
            else if (c->lv + 1 >= GameData::SuperSkillFullLv) t->text = "Lv." + std::to_string(c->lv) + " → 满级";
            else t->text = "Lv." + std::to_string(c->lv) + " → " + std::to_string(c->lv + 1);
        }
        if (engine::Button* b = engine::FindComponent<engine::Button>(card, "Button"))
            BattleInput::Bind(*b, [this, candidates, index, num] { Pick(candidates, index, num); });

        card->SetActive(true);
        // The cards slide in one after another, on a redraw too.
        if (auto* anim = card->GetComponent<engine::AnimationPlayer>(); anim && anim->HasState("In")) anim->Play("In");
    }
}

void FightView::Pick(const std::shared_ptr<RecordList<Skill>>& candidates, size_t index, size_t num) {
    if (index >= candidates->size()) return;
    const std::shared_ptr<Skill> s = (*candidates)[index];
    const int32_t key = s->ID;
    if (s->ishave) {
        // An upgrade: that row is never offered again in this battle.
        RecordList<SkillUp>* rows = GameData::SkillExpLv.Find(key);
        if (rows && num < rows->size()) {
            const std::shared_ptr<SkillUp> u = (*rows)[num];
            SkillUpgrade::Apply(*s, *u);
            EventManager::Fire(EventType::AddSkill, s);
            rows->erase(rows->begin() + static_cast<std::ptrdiff_t>(num));
            // At the top level the skill offers nothing more (and its super prop may drop).
            if (s->lv >= GameData::SuperSkillFullLv) rows->clear();
        }
    } else {
        // Learned at its table level; its upgrade rows stay as they are.
        s->ishave = true;
        EventManager::Fire(EventType::AddSkill, s);
    }
    // The battle goes on only if nothing else holds it (a loss in the same frame).
    if (SelectView) SelectView->SetActive(false);
    Resume();
    EventManager::Fire(EventType::SkillChang, s);
}

void FightView::BtnAllGetSkillClick() {
    // As if the player pressed the cards in order; the offers name different
    // skills, so each applies in full. A card without an offer does nothing.
    for (size_t j = 0; j < kOffers && j < AllSkillItem.size(); ++j)
        if (engine::Button* b = engine::FindComponent<engine::Button>(AllSkillItem[j].Get(), "Button"))
            if (auto* card = b->gameObject().GetComponent<BattleChoice>(); card && card->act) card->act();
}

void FightView::BtnReFreshClick() { ShowSelectSkillView(); }

void FightView::AddSkillCallBack(const std::shared_ptr<Skill>& skill) {
    (void)skill;
    engine::GameObject* layout = SkillLayout.Get();
    if (!layout || !SkillItem) return;
    // Removal is deferred: every child present goes, even one made this frame.
    const std::vector<engine::GameObject*> old = layout->transform().Children();
    for (engine::GameObject* child : old) GetWorld()->Destroy(child);
    for (const auto& s : GameData::UserData.HaveSkill) {
        if (!s->ishave) continue;
        engine::GameObject* icon = GetWorld()->Instantiate(*SkillItem, layout);
        if (engine::Image* i = engine::FindComponent<engine::Image>(icon, "skillimg"))
            i->sprite = LoadResources::LoadSprite(*GetWorld(), "UI/SkillIcon/" + s->icon);
        if (engine::Text* t = engine::FindComponent<engine::Text>(icon, "Text")) t->text = std::to_string(s->lv);
        icon->SetActive(true);
    }
}
