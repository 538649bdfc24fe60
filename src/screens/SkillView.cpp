/*
 * Shows one attribute of one skill and strengthens it through the game server. The choice lives in
 * curSelectSkill and curSelectindex; a tap changes one of them and UpdateUI redraws the whole
 * panel from GameData. The index is used as a shared position: it picks the level in the skill's
 * prop list, the fragment in the skill's group and the bonus field of the rank row, so these
 * orders must agree. An upgrade sends the fragment's id, and OnStrengthenReply stores the server's
 * new state before redrawing.
 */
#include "screens/SkillView.h"

#include <algorithm>
#include <cstdio>

#include "data/GameData.h"
#include "data/LoadResources.h"
#include "data/MusicController.h"
#include "engine/draw/AnimationPlayer.h"
#include "engine/scene/Fields.h"
#include "engine/scene/Registry.h"
#include "engine/scene/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "net/ServerManager.h"
#include "net/ServerReply.h"
#include "net/UpSkillFragmentS2C.h"
#include "screens/ServerRefusal.h"
#include "screens/Tips.h"

BW_COMPONENT(SkillView);

namespace {

// The pointer leads into the account's own list, so use it at once and don't keep it across a
// server reply, which may change that list.
const SkillItem* AccountSkill(int32_t id) {
    for (const SkillItem& s : GameData::SkillFragData)
        if (s.id == id) return &s;
    return nullptr;
}

// A level without a row gives nullptr, which UpdateUI reads as no bonus for the current level and
// as the maximum for the next one.
std::shared_ptr<SkillRank> RankRow(int32_t level) {
    for (const auto& r : GameData::AllSkillRank)
        if (r->level == level) return r;
    return nullptr;
}

// The button itself must not be null; only a missing child is tolerated.
void SetChildShown(engine::Button* b, const char* path, bool shown) {
    if (engine::GameObject* o = b->gameObject().Find(path)) o->SetActive(shown);
}

}  // namespace

void SkillView::Fields(engine::FieldVisitor& v) {
    v("AllBtnSkill", AllBtnSkill);
    v("FragBtn", FragBtn);
    v("Descript", Descript);
    v("ValueText", ValueText);
    v("SlideImg", SlideImg);
    v("Sliderbg", Sliderbg);
    v("BtnQiangHua", BtnQiangHua);
    v("ManjiTips", ManjiTips);
    v("Anim", Anim);
    v("LevelText", LevelText);
    v("ShangHai", ShangHai);
    v("Baoji", Baoji);
    v("BaoShang", BaoShang);
    v("LengQue", LengQue);
    v("curSelectSkill", curSelectSkill);
    v("curSelectindex", curSelectindex);
}

void SkillView::Awake() {
    // The field holds the object rather than the button, because UpdateUI shows and hides it as a
    // whole; the component is looked up here.
    if (engine::GameObject* o = BtnQiangHua.Get())
        if (auto* b = o->GetComponent<engine::Button>()) {
            b->Bind([this] { BtnQiangHuaClick(); });
        }
}

void SkillView::OnEnable() { UpdateUI(); }

std::shared_ptr<Skill> SkillView::GetSkillResById(int32_t id) {
    for (const auto& s : GameData::AllSkill)
        if (s->ID == id) return s;
    return nullptr;
}

// The level returned is the present one, in spite of the name. With prop 3, 1, 0, 2 and index 1
// the result is 1, and GetNextAtrributeLvdata then looks for the row of level 2.
int32_t SkillView::GetNextAtrributeLv() const {
    const SkillItem* s = AccountSkill(curSelectSkill);
    if (!s || curSelectindex < 0 || static_cast<size_t>(curSelectindex) >= s->prop.size()) return 0;
    return s->prop[static_cast<size_t>(curSelectindex)];
}

std::shared_ptr<SkillRank> SkillView::GetAtrributeLvdata() const { return RankRow(GetNextAtrributeLv()); }

std::shared_ptr<SkillRank> SkillView::GetNextAtrributeLvdata() const { return RankRow(GetNextAtrributeLv() + 1); }

// The fragment table is searched with the skill's id as its key, and the attribute's position
// selects the item within that group.
std::shared_ptr<Item> SkillView::ChosenFragment() const {
    const RecordList<Item>* items = GameData::AllSuiPian.Find(curSelectSkill);
    if (!items || curSelectindex < 0 || static_cast<size_t>(curSelectindex) >= items->size()) return nullptr;
    return (*items)[static_cast<size_t>(curSelectindex)];
}

int32_t SkillView::GetFragmentValuaByID() const {
    std::shared_ptr<Item> item = ChosenFragment();
    if (!item) return 0;
    // A fragment that has no entry in the account's stock counts as none owned.
    for (const FragmentsItem& f : GameData::FragmentData)
        if (f.id == item->ID) return f.num;
    return 0;
}

std::string SkillView::FloatText(float value) {
    char buf[32];
    // Seven significant digits hide the error of a float widened to double, and %g drops trailing
    // zeros: 0.1f becomes "0.1" and 5.0f becomes "5". The longest result, with sign and exponent,
    // fits the buffer easily.
    std::snprintf(buf, sizeof buf, "%.7g", static_cast<double>(value));
    return buf;
}

// The attribute index is kept, so the new skill opens on the same position. If its group is
// shorter than that, ChosenFragment finds nothing.
void SkillView::SelectSkill(int32_t id) {
    if (MusicController::instance) MusicController::instance->PlayAudioSources(YinXiao::DianJi);
    curSelectSkill = id;
    UpdateUI();
}

void SkillView::SelectAttribute(int32_t index) {
    if (MusicController::instance) MusicController::instance->PlayAudioSources(YinXiao::DianJi);
    curSelectindex = index;
    UpdateUI();
}

void SkillView::UpdateUI() {
    // 1. The attribute's label.
    std::string label;
    // An index outside 0 to 3 leaves the label empty, and the bonus further down as well.
    switch (curSelectindex) {
        case 0: label = ShangHai; break;
        case 1: label = Baoji; break;
        case 2: label = BaoShang; break;
        case 3: label = LengQue; break;
        default: break;
    }

    // 2. One button per account skill; buttons beyond them are hidden.
    for (size_t i = 0; i < AllBtnSkill.size(); ++i) {
        engine::Button* b = AllBtnSkill[i].Get();
        if (!b) continue;
        b->gameObject().SetActive(i < GameData::SkillFragData.size());
        if (i >= GameData::SkillFragData.size()) continue;
        const int32_t id = GameData::SkillFragData[i].id;
        std::shared_ptr<Skill> s = GetSkillResById(id);
        if (auto* img = b->gameObject().GetComponent<engine::Image>())
            img->sprite = s ? LoadResources::LoadSprite(*GetWorld(), "UI/GameOver/JiNengQiangHua/" + s->icon) : nullptr;
        // The child "Image" marks the chosen button, so it is switched on every button at each
        // redraw.
        SetChildShown(b, "Image", id == curSelectSkill);
        if (engine::GameObject* o = b->gameObject().Find("Text"))
            if (auto* t = o->GetComponent<engine::Text>()) t->text = s ? s->name : "";
        // Bound anew at each redraw, since the position may stand for another skill once the
        // account's list has changed. The id is captured by value and doesn't depend on the loop.
        b->Bind([this, id] { SelectSkill(id); });
    }

    // 3. One button per fragment of the chosen skill, each paying for one attribute.
    const RecordList<Item>* items = GameData::AllSuiPian.Find(curSelectSkill);
    const size_t itemCount = items ? items->size() : 0;
    for (size_t i = 0; i < FragBtn.size(); ++i) {
        engine::Button* b = FragBtn[i].Get();
        if (!b) continue;
        b->gameObject().SetActive(i < itemCount);
        // Hidden buttons must stop here, because the code below indexes the group with i. This
        // also covers a skill without a group, where items is null.
        if (i >= itemCount) continue;
        if (auto* img = b->gameObject().GetComponent<engine::Image>())
            img->sprite = LoadResources::LoadSprite(*GetWorld(), "JiNengSuiPian/" + (*items)[i]->res);
        SetChildShown(b, "Image", static_cast<int32_t>(i) == curSelectindex);
        const int32_t index = static_cast<int32_t>(i);
        b->Bind([this, index] { SelectAttribute(index); });
    }

    // 4. The current bonus.
    const int32_t level = GetNextAtrributeLv();
    std::shared_ptr<SkillRank> row = GetAtrributeLvdata();
    std::string bonus;
    // Without a row for the level the bonus stays empty and the label stands alone.
    if (row) {
        // FloatText is used for the fractional bonuses because std::to_string would write six
        // decimals, such as 0.500000 for 0.5.
        switch (curSelectindex) {
            case 0: bonus = std::to_string(row->attackbuf); break;
            case 1: bonus = FloatText(row->crtbuf); break;
            case 2: bonus = FloatText(row->crtdagbuf); break;
            case 3: bonus = FloatText(row->cdbuf); break;
            default: break;
        }
    }
    if (engine::Text* t = Descript.Get()) t->text = label + bonus;
    if (engine::Text* t = LevelText.Get())
        t->text = "Lv." + std::to_string(level) + "/" + std::to_string(GameData::AttributeTotleLv);

    // 5. The price of the next level, or the maximum.
    std::shared_ptr<SkillRank> nextRow = GetNextAtrributeLvdata();
    // Both conditions are needed: the level limit ends the climb even if the table goes on, and a
    // missing row ends it before the limit. The price code below relies on nextRow not being null.
    const bool belowMax = level < GameData::AttributeTotleLv && nextRow;
    if (Sliderbg) Sliderbg->SetActive(belowMax);
    if (BtnQiangHua) BtnQiangHua->SetActive(belowMax);
    if (ManjiTips) ManjiTips->SetActive(!belowMax);
    if (belowMax) {
        // With 15 owned and a cost of 20 the text reads "15/20" and the bar is filled to 0.75.
        // With 30 owned the bar stops at 1, and a cost of zero counts as full, which avoids the
        // division.
        const int32_t owned = GetFragmentValuaByID();
        if (engine::Text* t = ValueText.Get()) t->text = std::to_string(owned) + "/" + std::to_string(nextRow->cost);
        if (engine::Image* img = SlideImg.Get())
            img->fillAmount =
                nextRow->cost > 0
                    ? std::clamp(static_cast<float>(owned) / static_cast<float>(nextRow->cost), 0.0f, 1.0f)
                    : 1.0f;
    }
}

void SkillView::BtnQiangHuaClick() {
    std::shared_ptr<Item> item = ChosenFragment();
    // A choice without a fragment sends no request and shows no message.
    if (!item) return;
    if (!ServerManager::Instance) {
        Tips::Show(gameObject(), ServerRefusal::kUnreachable);
        return;
    }
    if (MusicController::instance) MusicController::instance->PlayAudioSources(YinXiao::DianJi);
    // The server counts and takes the fragments.
    HttpParams param = ServerManager::Credentials();
    // Besides the credentials this id is all that is sent: it stands for both the skill and the
    // attribute.
    param.Add("id", item->ID);
    engine::Handle<SkillView> self(this);
    ServerManager::Instance->UpSkillAtr(std::move(param),
                                        [self](const std::string& text) { OnStrengthenReply(self, text); });
}

// Static, so that a successful upgrade reaches the account data even when the panel is gone; the
// handle is only needed for the message and the redraw.
void SkillView::OnStrengthenReply(engine::Handle<SkillView> panel, const std::string& text) {
    UpSkillFragmentS2C reply;
    // A text that can't be parsed is treated as a connection failure, apart from the readable
    // refusal handled next.
    if (!ServerReply::Parse(text, reply)) {
        if (SkillView* p = panel.Get()) Tips::Show(p->gameObject(), ServerRefusal::kUnreachable);
        return;
    }
    if (!ServerReply::IsSuccess(reply)) {
        if (SkillView* p = panel.Get()) Tips::Show(p->gameObject(), ServerRefusal::MessageFor(text, kRefused));
        return;
    }
    // The server sends the whole fragment stock, so the list is replaced instead of reduced by the
    // price. The skill is replaced only where its id matches, and both are in place before the
    // redraw reads them.
    GameData::FragmentData = reply.fragments;
    for (SkillItem& s : GameData::SkillFragData)
        if (s.id == reply.skill.id) s = reply.skill;
    if (SkillView* p = panel.Get()) p->UpdateUI();
}
