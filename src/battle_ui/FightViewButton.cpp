/*
 * Carries a tap on a battle-panel button through to the panel's named handlers. Awake hooks Press
 * to the button and Run to the object's BattleChoice; Press deals with sound and advert, then
 * hands the object to BattleInput::Choose, and Run does the work. The two halves share only the
 * cached view and the flag that blocks presses during a video.
 */
#include "battle_ui/FightViewButton.h"

#include "battle/BattleInput.h"

#include "battle_ui/FightView.h"
#include "battle_ui/RewardedAdvert.h"
#include "data/GameData.h"
#include "engine/core/Log.h"
#include "engine/scene/Fields.h"
#include "engine/scene/Registry.h"
#include "engine/ui/Button.h"

BW_COMPONENT(FightViewButton);

namespace {
// The placement id behind a placement's name.
const std::string* Placement(const std::string& name) {
    // An unknown name gives null, which Press treats like having no advert: the click goes
    // straight on.
    if (name == "Rebirth") return &GameData::Rebirth;
    if (name == "AddLingShi") return &GameData::AddLingShi;
    if (name == "AllSkillIn") return &GameData::AllSkillIn;
    if (name == "FreshSkill") return &GameData::FreshSkill;
    if (name == "QiuYuan") return &GameData::QiuYuan;
    return nullptr;
}
}  // namespace

void FightViewButton::Fields(engine::FieldVisitor& v) {
    v("handlers", handlers);
    v("hide", hide);
    v("advert", advert);
    v("clickSound", clickSound);
}

void FightViewButton::Awake() {
    // The press (its sound, its advert) happens at the tap; what the button
    // does reaches the battle through its input step (BattleInput).
    if (auto* button = gameObject().GetComponent<engine::Button>()) button->onClick.Add([this] { Press(); });
    BattleChoice* choice = gameObject().GetComponent<BattleChoice>();
    if (!choice) choice = gameObject().AddComponent<BattleChoice>();
    choice->act = [this] { Run(); };
    // A misspelt name is only logged; at run time RunHandler returns false for it and the other
    // handlers still run.
    for (const auto& name : handlers)
        if (!FightView::HasHandler(name))
            engine::Log("FightViewButton " + gameObject().Path() + ": no handler " + name);
    if (!advert.empty() && !Placement(advert))
        engine::Log("FightViewButton " + gameObject().Path() + ": no advert placement " + advert);
}

FightView* FightViewButton::View() {
    if (!view_) {
        for (engine::GameObject* o = &gameObject(); o; o = o->transform().Parent())
            if (auto* v = o->GetComponent<FightView>()) {
                view_ = v;
                break;
            }
    }
    return view_.Get();
}

void FightViewButton::Press() {
    if (waiting_) return;  // one video at a time
    if (clickSound)
        if (FightView* v = View()) v->BtnDianJiClick();
    const std::string* placement = advert.empty() ? nullptr : Placement(advert);
    if (placement && RewardedAdvert::Current) {
        // Set before Show, so a callback that runs inside Show can still clear it.
        waiting_ = true;
        engine::Handle<FightViewButton> self(this);
        RewardedAdvert::Current->Show(*GetWorld(), *placement, [self](bool rewarded) {
            if (!self) return;  // the battle ended while the video played
            // Cleared whether or not the reward was earned, so a video broken off can be tried
            // again.
            self->waiting_ = false;
            if (rewarded) BattleInput::Choose(self->gameObject());
        });
        return;
    }
    BattleInput::Choose(gameObject());
}

void FightViewButton::Run() {
    // Hiding comes first because FightView::Resume restarts time only when no pausing panel is
    // active.
    for (const auto& obj : hide)
        if (obj) obj->SetActive(false);
    FightView* v = View();
    if (!v) return;
    for (const auto& name : handlers) v->RunHandler(name);
}
