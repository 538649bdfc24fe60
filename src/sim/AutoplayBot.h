#pragma once
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "data/Skill.h"
#include "engine/core/Handle.h"
#include "engine/core/Math.h"
#include "engine/scene/Component.h"

namespace engine {
class Button;
class GameObject;
class World;
}  // namespace engine
class FightView;
class GameMainController;
class VirtualController;

// Plays a battle of the scene "Fight" the way a player does, through the
// same controls: it drags the joystick away from the enemies and toward the
// experience gems and props, takes a card of every level-up choice by
// pressing that card's button, and equips or leaves each picked-up prop with
// the prop panel's buttons. It never presses a key, so the developer keys
// stay untouched. In the game it can also press the collect button of the
// win and loss panels, which leads back to "MainScene".
class AutoplayBot : public engine::Component {
public:
    // Real seconds the bot looks at a panel before it answers (0: at once).
    float thinkDelay = 0;
    // Game seconds between two steering decisions.
    float steerInterval = 0.1f;
    // Presses the collect button of the win or loss panel (in the game).
    bool pressEndButtons = false;

    // Adds a bot to every "Fight" scene that `world` opens from now on, the
    // way the game's --autoplay plays: answers after a short look, and
    // collects at the end of each battle.
    static void Enable(engine::World& world);

    void Start() override;
    void Update() override;
    void Fields(engine::FieldVisitor& v) override;

    // The bot's choice among the skills on offer: a score for taking
    // `skill` (higher is better), given how many skills the hero owns.
    static int CardScore(const Skill& skill, int owned);

private:
    bool FindParts();
    // Each returns true when it pressed something.
    bool AnswerLevelUp();
    bool AnswerProp();
    bool AnswerBackpack();
    bool AnswerEnd();
    // Steering, in stages: how the hero stands, what threatens it, what
    // lures it, and the direction that weighs best.
    struct Stance;
    struct Pull;
    void Steer();
    Stance ReadStance(engine::GameObject& hero);
    static std::vector<Pull> Threats(GameMainController& director, engine::Vec2 hero);
    std::vector<Pull> Lures(engine::Vec3 hero, const Stance& stance, const std::vector<Pull>& threats);
    engine::Vec2 Choose(engine::Vec2 hero, const Stance& stance, const std::vector<Pull>& threats,
                        const std::vector<Pull>& lures) const;
    // Holds the joystick in `dir` (zero lets go).
    void Drag(engine::Vec2 dir);
    // Waits `look` real seconds on a panel before acting on it.
    bool Ready(const void* panel, float look);
    bool Ready(const void* panel) { return Ready(panel, thinkDelay); }
    // The button of the panel's file that runs `handler`, under `root`.
    static engine::Button* HandlerButton(engine::GameObject* root, std::string_view handler);
    // Throws away one held common prop through the held-prop row and its
    // detail box, to make room for a super prop.
    bool ThrowAwayCommonProp();

    engine::Handle<GameMainController> director_;
    engine::Handle<VirtualController> stick_;
    engine::Handle<FightView> view_;
    bool dragging_ = false;
    engine::Vec2 heading_;
    double nextSteer_ = 0;
    double nextPropScan_ = 0;
    double lastSwing_ = -1;  // game time the hero's blade last swung
    bool swinging_ = false;
    engine::Vec3 propTarget_;
    bool havePropTarget_ = false;
    const void* panel_ = nullptr;  // the panel the bot is looking at
    double panelSince_ = 0;
    int framesOnPanel_ = 0;
    double startTime_ = 0;  // game time the battle began
    int startKills_ = 0;
};
