/*
 * Turns a battle's input into frames that can be recorded and played back. Button presses and the
 * pause key are queued; in the world's input phase Step takes the queue and the stick's direction,
 * or in a replay the frame handed in by Feed, and applies either through the same Steer and Run
 * calls. Buttons are named by child indexes below the panel, not by pointer. The applied frames
 * form the record, encoded when the battle is won and when the component is destroyed.
 */
#include "battle/BattleInput.h"

#include <cmath>

#include "battle/GameMainController.h"
#include "battle/VirtualController.h"
#include "data/GameData.h"
#include "engine/scene/Registry.h"
#include "engine/scene/Transform.h"
#include "engine/scene/World.h"
#include "engine/ui/Button.h"

BW_COMPONENT(BattleInput);
BW_COMPONENT(BattleChoice);

namespace {
BattleInput* InputAbove(engine::GameObject& obj) {
    for (engine::GameObject* o = &obj; o; o = o->transform().Parent())
        if (auto* in = o->GetComponent<BattleInput>()) return in;
    return nullptr;
}
}  // namespace

// The act is kept on the button's object, where Run finds it from a recorded path; the click only
// calls Choose. Clearing the listeners first means a second Bind replaces the act rather than
// adding to it.
void BattleInput::Bind(engine::Button& button, std::function<void()> act) {
    engine::GameObject& obj = button.gameObject();
    BattleChoice* choice = obj.GetComponent<BattleChoice>();
    if (!choice) choice = obj.AddComponent<BattleChoice>();
    choice->act = std::move(act);
    button.onClick.RemoveAll();
    engine::Handle<engine::GameObject> self(&obj);
    button.onClick.Add([self] {
        if (self) Choose(*self);
    });
}

void BattleInput::Choose(engine::GameObject& obj) {
    BattleInput* in = InputAbove(obj);
    // A press made by a choice being run (take-all presses every card) is
    // part of that choice: it runs at once, live and in a replay alike.
    if (in && !in->running_) {
        in->pressed_.push_back(engine::Handle<engine::GameObject>(&obj));
        return;
    }
    // A panel without the battle's input (a test's panel alone): at once.
    if (auto* c = obj.GetComponent<BattleChoice>())
        if (c->act) c->act();
}

void BattleInput::ChoosePauseKey() {
    // An empty handle in the queue stands for the pause key.
    pressed_.push_back({});
}

// The key is attached to the last frame recorded. Run refuses this kind, so a replay diverges at
// that frame.
void BattleInput::NoteDeveloperKey(uint16_t key) {
    if (replaying_ || ended_ || record_.frames.empty()) return;
    record_.frames.back().choices.push_back({RecordChoice::Kind::DeveloperKey, {key}});
}

BattleInput* BattleInput::Of(const engine::World& world) {
    for (engine::GameObject* root : world.Roots())
        if (engine::GameObject* panel = root->Find("FightView"))
            if (auto* in = panel->GetComponent<BattleInput>()) return in;
    return nullptr;
}

void BattleInput::Awake() {
    record_ = {};
    record_.seed = GameData::BattleSeed;
    record_.level = GameData::ReportedLevel();
    record_.ticket = GameData::BattleTicket;
    hookedWorld_ = GetWorld();
    const engine::Clocks& k = hookedWorld_->clock();
    record_.clock = {k.unscaledTime, k.gameTime, k.fixedTime, k.physicsAccumulator, k.timeScale};
    phaseHook_ = hookedWorld_->OnPhase(engine::Phase::Input, [this] { Step(); });
}

void BattleInput::OnDestroy() {
    // The hook captures this, so it must go before the component does.
    if (hookedWorld_ && phaseHook_ >= 0) hookedWorld_->RemovePhaseHook(phaseHook_);
    phaseHook_ = -1;
    if (!replaying_) GameData::LastBattleRecord = EncodeRecord(record_);
}

void BattleInput::BattleWon() {
    if (ended_) return;
    ended_ = true;
    if (!replaying_) GameData::LastBattleRecord = EncodeRecord(record_);
}

// The seed, level, ticket and clock taken in Awake stay; only the frames are emptied, and Step
// fills them again as the replay goes.
void BattleInput::StartReplay() {
    replaying_ = true;
    pressed_.clear();
    record_.frames.clear();
}

// Holds one frame only: Feed must come before each Step of a replay, and a second call before that
// Step replaces the first.
void BattleInput::Feed(const RecordFrame& frame) {
    next_ = frame;
    fed_ = true;
}

// The joystick is looked up again whenever the handle is empty, so one that appears after the
// battle's first frames is still found.
VirtualController* BattleInput::Stick() {
    if (!stick_) {
        for (engine::GameObject* root : GetWorld()->Roots())
            if (auto* d = root->GetComponent<GameMainController>()) {
                if (d->virtualcontrl) stick_ = d->virtualcontrl.Get();
                break;
            }
    }
    if (stick_) stick_->SetDriven(true);
    return stick_.Get();
}

void BattleInput::Step() {
    if (ended_) {
        // Past the end nothing is recorded; the panels' buttons run at once.
        while (!pressed_.empty()) {
            engine::Handle<engine::GameObject> obj = pressed_.front();
            pressed_.pop_front();
            RecordChoice c;
            std::string why;
            if (obj && PathOf(*obj, c.path)) Run(c, why);
            else if (!obj && onPauseKey) onPauseKey();
        }
        return;
    }
    const engine::Clocks& clock = hookedWorld_->clock();
    VirtualController* stick = Stick();
    RecordFrame frame;
    if (replaying_) {
        if (!fed_) {
            divergence_ = "a frame without its recorded input";
            return;
        }
        fed_ = false;
        frame = next_;
        // The length must match to the microsecond: 16667 against a recorded 16666 ends the step
        // before anything is applied.
        if (clock.frameMicros != frame.micros) {
            divergence_ = "the frame took " + std::to_string(clock.frameMicros) + " us, the record says " +
                          std::to_string(frame.micros);
            return;
        }
    } else {
        frame.micros = static_cast<uint32_t>(clock.frameMicros);
        if (stick) {
            const engine::Vec2 want = stick->WantedDirection();
            // Live play steers by the quantised direction, the same dx and dy that are recorded,
            // so a replay gives the stick identical values.
            QuantiseDirection(want.x, want.y, frame.dx, frame.dy);
        }
        while (!pressed_.empty()) {
            engine::Handle<engine::GameObject> obj = pressed_.front();
            pressed_.pop_front();
            RecordChoice c;
            if (!obj) c.kind = RecordChoice::Kind::PauseKey;
            else if (!PathOf(*obj, c.path)) continue;  // gone, or not the panel's
            frame.choices.push_back(std::move(c));
        }
    }
    if (stick) stick->Steer(frame.dx, frame.dy);
    else if (replaying_ && (frame.dx || frame.dy)) {
        divergence_ = "a direction before the battle has a joystick";
        return;
    }
    // The choices in order; live, one the panel no longer offers is dropped.
    std::vector<RecordChoice> taken;
    for (const RecordChoice& c : frame.choices) {
        std::string why;
        if (Run(c, why)) taken.push_back(c);
        else if (replaying_) {
            divergence_ = why;
            return;
        }
    }
    // Only the choices that ran are recorded, which is why a replay treats a refused one as a
    // divergence.
    frame.choices = std::move(taken);
    record_.frames.push_back(std::move(frame));
}

bool BattleInput::Run(const RecordChoice& choice, std::string& why) {
    switch (choice.kind) {
        case RecordChoice::Kind::PauseKey:
            if (onPauseKey) onPauseKey();
            return true;
        case RecordChoice::Kind::DeveloperKey: why = "a developer key"; return false;
        case RecordChoice::Kind::Button: break;
    }
    engine::GameObject* obj = At(choice.path);
    std::string place;
    for (uint16_t i : choice.path) place += "/" + std::to_string(i);
    if (!obj) {
        why = "no button at " + place;
        return false;
    }
    auto* button = obj->GetComponent<engine::Button>();
    auto* act = obj->GetComponent<BattleChoice>();
    if (!button || !act || !act->act) {
        why = obj->Path() + " is not a button of the panel";
        return false;
    }
    if (!obj->ActiveInHierarchy() || !button->ActiveAndEnabled()) {
        why = obj->Path() + " is hidden";
        return false;
    }
    if (!button->interactable) {
        why = obj->Path() + " is not interactable";
        return false;
    }
    // The act may remove the button's component: keep it alive through the call.
    std::function<void()> run = act->act;
    // While this is set, Choose runs nested presses directly instead of queueing them, and they
    // get no entry of their own in the record.
    running_ = true;
    run();
    running_ = false;
    return true;
}

// Walks up from the object, putting each child index in front: for the third child of the panel's
// first child, 2 goes in, then 0 before it, giving {0, 2}. False for the panel itself, an object
// outside it, one with a removal pending on the way up, or an index beyond 65535, the most a
// uint16_t holds.
bool BattleInput::PathOf(engine::GameObject& obj, std::vector<uint16_t>& path) const {
    path.clear();
    for (engine::GameObject* o = &obj; o != &gameObject(); o = o->transform().Parent()) {
        engine::GameObject* parent = o->transform().Parent();
        if (!parent || o->RemovalPending()) return false;
        const auto& kids = parent->transform().Children();
        size_t i = 0;
        while (i < kids.size() && kids[i] != o) ++i;
        if (i == kids.size() || i > 0xffff) return false;
        path.insert(path.begin(), static_cast<uint16_t>(i));
    }
    return !path.empty();
}

// The inverse of PathOf: {0, 2} leads to the panel's first child, then to that one's third. Null
// on an index past the children or an object pending removal; an empty path gives the panel.
engine::GameObject* BattleInput::At(const std::vector<uint16_t>& path) const {
    engine::GameObject* o = &gameObject();
    for (uint16_t i : path) {
        const auto& kids = o->transform().Children();
        if (i >= kids.size()) return nullptr;
        o = kids[i];
        if (o->RemovalPending()) return nullptr;
    }
    return o;
}
