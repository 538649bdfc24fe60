#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Handle.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "record/BattleRecord.h"

namespace engine {
class Button;
class World;
}  // namespace engine
class GameMainController;
class VirtualController;

// Where the player's input enters the battle, and where it is recorded.
// It sits on the battle panel's object. Once a frame, at the start of the
// frame (after the window's pointer events), it takes what the battle
// consumes this frame:
//   - the frame's time step, as the world received it (whole microseconds),
//   - the joystick's direction on the record's grid, which it hands to the
//     joystick (VirtualController::Steer),
//   - the choices made since the last frame (buttons of the panel, the
//     pause key), which it runs now, in the order they were made.
// Live, it writes all of that into the battle's record. In a replay, the
// replayer feeds each frame's recorded input before the frame, and the
// same step runs it through the same calls; a recorded choice the panel
// does not offer at that frame (the button is missing, hidden or not
// interactable) stops the replay as diverged.
class BattleInput : public engine::Component {
public:
    // The battle panel's buttons are bound through this: a press (a tap, or
    // the bot's Click) queues the choice, and the input step runs `act`.
    static void Bind(engine::Button& button, std::function<void()> act);
    // Queues a press of the button on `obj` (bound with Bind or by the
    // panel's own button); with no BattleInput above it, runs it at once.
    static void Choose(engine::GameObject& obj);
    // Esc, P or the pad's start button; `toggle` is what it does.
    void ChoosePauseKey();
    std::function<void()> onPauseKey;
    // A developer key was used: such a battle is never a fair one, and its
    // replay stops at that frame.
    void NoteDeveloperKey(uint16_t key);

    // The input of the battle in `world` (nullptr when there is none).
    static BattleInput* Of(const engine::World& world);

    // --- replay ---
    void StartReplay();
    bool Replaying() const { return replaying_; }
    // The recorded input of the next frame (before World::Frame runs it).
    void Feed(const RecordFrame& frame);
    bool Diverged() const { return !divergence_.empty(); }
    const std::string& Divergence() const { return divergence_; }

    // --- the record ---
    // What was recorded so far (live), header from the battle's start.
    const BattleRecord& Record() const { return record_; }
    BattleRecord& Record() { return record_; }

    void Awake() override;
    void OnDestroy() override;

    // The battle was won: the record ends here (what follows, the win panel,
    // is not the battle's). A loss does not end it: a revive may follow.
    void BattleWon();

private:
    void Step();
    // Runs one choice if the panel offers it now; false when it does not.
    bool Run(const RecordChoice& choice, std::string& why);
    // The button's place under this object, or false when it is not under it.
    bool PathOf(engine::GameObject& obj, std::vector<uint16_t>& path) const;
    engine::GameObject* At(const std::vector<uint16_t>& path) const;
    VirtualController* Stick();

    BattleRecord record_;
    std::deque<engine::Handle<engine::GameObject>> pressed_;
    int pauseKeys_ = 0;
    bool replaying_ = false;
    bool fed_ = false;
    RecordFrame next_;
    std::string divergence_;
    engine::Handle<VirtualController> stick_;
    int phaseHook_ = -1;
    engine::World* hookedWorld_ = nullptr;
    bool ended_ = false;
    bool running_ = false;  // a choice is being run
};

// The act behind a button of the battle panel (see BattleInput::Bind).
class BattleChoice : public engine::Component {
public:
    std::function<void()> act;
};
