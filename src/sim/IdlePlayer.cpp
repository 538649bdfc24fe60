/*
 * Answers the battle's panels by clicking their buttons, one panel a frame at most. Update finds
 * the view, picks the panel on show and hands it to one Answer method. panel_ and framesOnPanel_
 * carry over from frame to frame, which is how a second try at the same prop is told from the
 * first.
 */
#include "sim/IdlePlayer.h"

#include <algorithm>
#include <string_view>

#include "battle/GameMainController.h"
#include "battle_ui/FightView.h"
#include "battle_ui/FightViewButton.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Registry.h"
#include "engine/scene/World.h"
#include "engine/ui/Button.h"

BW_COMPONENT(IdlePlayer);

namespace {

bool Shown(engine::GameObject* obj) { return obj && obj->ActiveInHierarchy() && !obj->RemovalPending(); }

// The button under `root` whose panel file runs `handler`.
engine::Button* HandlerButton(engine::GameObject* root, std::string_view handler) {
    // Searches depth first, the object before its children. A match needs both the handler's name
    // in FightViewButton and a Button on the same object.
    if (!root) return nullptr;
    if (auto* fvb = root->GetComponent<FightViewButton>())
        if (std::find(fvb->handlers.begin(), fvb->handlers.end(), handler) != fvb->handlers.end())
            if (auto* b = root->GetComponent<engine::Button>()) return b;
    for (engine::GameObject* child : root->transform().Children())
        if (engine::Button* b = HandlerButton(child, handler)) return b;
    return nullptr;
}

}  // namespace

bool IdlePlayer::FindView() {
    // The view is looked up once and kept for as long as the handle holds; until it is found,
    // Update does nothing.
    if (view_) return true;
    engine::World* world = GetWorld();
    if (!world) return false;
    for (engine::GameObject* root : world->Roots())
        if (auto* d = root->GetComponent<GameMainController>(); d && d->Fightview)
            view_ = dynamic_cast<FightView*>(d->Fightview.Get());
    return static_cast<bool>(view_);
}

void IdlePlayer::Update() {
    if (!FindView()) return;
    FightView* view = view_.Get();
    const void* panel = nullptr;
    // The order settles which panel is answered when several are shown: level-up, then prop, then
    // backpack.
    if (Shown(view->SelectView.Get())) panel = view->SelectView.Get();
    else if (Shown(view->PropView.Get())) panel = view->curProp.get();  // each prop is a panel of its own
    else if (Shown(view->BeiBaoView.Get())) panel = view->BeiBaoView.Get();
    // 0 on the first frame of a panel, then 1, 2 and so on; another panel or none starts it again.
    framesOnPanel_ = panel && panel == panel_ ? framesOnPanel_ + 1 : 0;
    panel_ = panel;
    // Needed before the comparisons below, where a null panel would match an empty curProp.
    if (!panel) return;
    if (panel == view->SelectView.Get()) AnswerLevelUp();
    else if (panel == view->curProp.get()) AnswerProp();
    else if (panel == view->BeiBaoView.Get()) AnswerBackpack();
}

void IdlePlayer::AnswerLevelUp() {
    // The first card on show, whatever it offers.
    for (const auto& card : view_->AllSkillItem) {
        if (!Shown(card.Get())) continue;
        if (engine::Button* b = engine::FindComponent<engine::Button>(card.Get(), "Button")) b->Click();
        // Stops at the first shown card even if it has no button, so one choice never takes two
        // cards.
        return;
    }
}

void IdlePlayer::AnswerProp() {
    engine::GameObject* panel = view_->PropView.Get();
    // Equip; when that was refused (the row is full), leave the prop.
    const char* handler = framesOnPanel_ == 0 ? "BtnZhuangBeiClick" : "BtnDiuQiClick";
    if (engine::Button* b = HandlerButton(panel, handler)) b->Click();
}

void IdlePlayer::AnswerBackpack() {
    if (engine::Button* b = HandlerButton(view_->BeiBaoView.Get(), "BeiBaoClose")) b->Click();
}
