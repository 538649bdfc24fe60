#include "sim/AutoplayBot.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "battle/CommonPropItem.h"
#include "battle/EnemyController.h"
#include "battle/GameMainController.h"
#include "battle/PlayerController.h"
#include "battle/PropItem.h"
#include "battle/SkillBase.h"
#include "battle/VirtualController.h"
#include "battle_ui/FightView.h"
#include "battle_ui/FightViewButton.h"
#include "data/GameData.h"
#include "data/Util.h"
#include "engine/core/DetMath.h"
#include "engine/core/Log.h"
#include "engine/draw/AnimationPlayer.h"
#include "engine/scene/Fields.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Registry.h"
#include "engine/scene/Time.h"
#include "engine/scene/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"

BW_COMPONENT(AutoplayBot);

namespace {

// Where the bot's finger rests on the screen (canvas pixels), and how far it drags.
constexpr engine::Vec2 kStickCentre{360, 320};
constexpr float kDragLength = 80;
// Enemies closer than this push the hero away (less when it is healthy);
// closer than kTouch they are about to hit.
constexpr float kDangerRadius = 4.5f;
constexpr float kBraveRadius = 3.0f;
constexpr float kTouch = 1.0f;
// The blade sweeps this far around the hero every kSwing seconds; shortly
// before a swing a healthy hero steps up to the enemies instead.
constexpr float kBladeNear = 0.6f;
constexpr float kBladeFar = 1.5f;
constexpr double kSwing = 3;
constexpr double kStepUp = 1.0;
// Below this share of its hit points the hero only runs.
constexpr float kBrave = 0.4f;
// How far ahead a direction is judged (the hero walks about 3 units a second).
constexpr float kLookAhead = 1.0f;
// Gems and props within this are worth a detour.
constexpr float kGemRadius = 7;
constexpr float kPropRadius = 12;
constexpr int kDirections = 16;
// Frames to wait for a pressed panel to close before pressing another way out.
constexpr int kPanelPatience = 5;

// How much each thing weighs when the bot judges a direction. A boss is as
// dangerous as three enemies, and any enemy about to touch as four times
// what it is a little farther off.
constexpr float kBossThreat = 3.0f;
constexpr float kTouchDanger = 4.0f;
// The danger two steps ahead counts this much of the danger one step ahead;
// standing still counts its danger this much more (the crowd closes in).
constexpr float kFarLookDanger = 0.6f;
constexpr float kStandStillDanger = 1.2f;
// Lures: a gem near by, the nearest gem far away, a prop, the nearest enemy
// for a healthy hero; each draws less the farther it is (by kLureFalloff a unit).
constexpr float kGemLure = 1.0f;
constexpr float kFarGemLure = 0.4f;
constexpr float kPropLure = 2.0f;
constexpr float kPreyLure = 0.6f;
constexpr float kLureFalloff = 0.3f;
// Keeping the last course is worth this much (no jitter between two choices).
constexpr float kKeepCourse = 0.15f;
// Game seconds between two looks for props on the ground.
constexpr double kPropScanInterval = 0.5;
// A swing is still "now" this long after it was due.
constexpr double kSwingLate = 0.1;
// Farther than anything on the ground.
constexpr float kNowhere = 1e9f;

// The bot's taste in skills: the array under the hero and the orbiting
// fire balls guard the hero, the sword and the thunder hunt; the rest follow.
int Preference(int32_t id) {
    switch (id) {
        case 3: return 9;   // Tai Chi array
        case 7: return 8;   // fire balls
        case 1: return 7;   // flying sword
        case 2: return 6;   // thunder
        case 5: return 5;   // void stone
        case 8: return 4;   // ice arrow
        case 9: return 3;   // poison pool
        case 4: return 2;   // meteor
        case 6: return 1;   // soul dart
        default: return 0;  // palm wave
    }
}

bool Shown(engine::GameObject* obj) { return obj && obj->ActiveInHierarchy() && !obj->RemovalPending(); }

engine::Button* ButtonOf(engine::GameObject* obj) { return engine::FindComponent<engine::Button>(obj, "Button"); }

// The first button named "Button" at or under `obj`.
engine::Button* FirstButtonNamedButton(engine::GameObject* obj) {
    if (!obj) return nullptr;
    if (engine::Button* b = ButtonOf(obj)) return b;
    for (engine::GameObject* child : obj->transform().Children())
        if (engine::Button* b = FirstButtonNamedButton(child)) return b;
    return nullptr;
}

}  // namespace

void AutoplayBot::Fields(engine::FieldVisitor& v) {
    v("thinkDelay", thinkDelay);
    v("steerInterval", steerInterval);
    v("pressEndButtons", pressEndButtons);
}

void AutoplayBot::Enable(engine::World& world) {
    auto bot = std::make_shared<engine::Handle<engine::GameObject>>();
    world.OnPhase(engine::Phase::Input, [&world, bot] {
        if (world.ActiveSceneName() != "Fight" || *bot) return;
        engine::GameObject* obj = world.CreateObject("AutoplayBot");
        AutoplayBot* b = obj->AddComponent<AutoplayBot>();
        b->thinkDelay = 0.6f;
        b->pressEndButtons = true;
        *bot = obj;
    });
}

int AutoplayBot::CardScore(const Skill& skill, int owned) {
    const int pref = Preference(skill.ID);
    if (skill.ishave) return 50 + pref;   // make what the hero has stronger
    return (owned < 5 ? 70 : 20) + pref;  // up to five skills, then only upgrades
}

void AutoplayBot::Start() {
    startTime_ = time().GameTime();
    startKills_ = GameData::KillEnemyCount;
    FindParts();
}

bool AutoplayBot::FindParts() {
    if (director_ && stick_ && view_) return true;
    engine::World* world = GetWorld();
    if (!world) return false;
    for (engine::GameObject* root : world->Roots()) {
        if (auto* d = root->GetComponent<GameMainController>()) {
            director_ = d;
            break;
        }
    }
    if (!director_) return false;
    stick_ = director_->virtualcontrl;
    if (director_->Fightview) view_ = dynamic_cast<FightView*>(director_->Fightview.Get());
    return director_ && stick_ && view_;
}

bool AutoplayBot::Ready(const void* panel, float look) {
    const double now = time().UnscaledTime();
    if (panel_ != panel) {
        panel_ = panel;
        panelSince_ = now;
        framesOnPanel_ = 0;
    }
    // The patience counts the frames the bot acts on the panel, not the look.
    if (now - panelSince_ < look) return false;
    ++framesOnPanel_;
    return true;
}

engine::Button* AutoplayBot::HandlerButton(engine::GameObject* root, std::string_view handler) {
    if (!root || !root->ActiveSelf()) return nullptr;  // a hidden button cannot be pressed
    if (auto* fvb = root->GetComponent<FightViewButton>())
        if (std::find(fvb->handlers.begin(), fvb->handlers.end(), handler) != fvb->handlers.end())
            if (auto* b = root->GetComponent<engine::Button>()) return b;
    for (engine::GameObject* child : root->transform().Children())
        if (engine::Button* b = HandlerButton(child, handler)) return b;
    return nullptr;
}

void AutoplayBot::Update() {
    if (!FindParts()) return;
    FightView* view = view_.Get();
    // The panels first: while one is open the battle stands still.
    if (Shown(view->SucessView.Get()) || Shown(view->FailView.Get())) {
        Drag({});
        AnswerEnd();
        return;
    }
    if (Shown(view->SelectView.Get())) {
        Drag({});
        AnswerLevelUp();
        return;
    }
    if (Shown(view->PropView.Get())) {
        Drag({});
        AnswerProp();
        return;
    }
    if (Shown(view->BeiBaoView.Get())) {
        Drag({});
        AnswerBackpack();
        return;
    }
    panel_ = nullptr;
    if (time().TimeScale() <= 0) return;
    if (time().GameTime() >= nextSteer_) {
        nextSteer_ = time().GameTime() + steerInterval;
        Steer();
    }
}

// --- the level-up choice ---

bool AutoplayBot::AnswerLevelUp() {
    FightView* view = view_.Get();
    if (!Ready(view->SelectView.Get())) return false;
    if (framesOnPanel_ > kPanelPatience * 4) return false;  // nothing helped: leave it to the player
    if (framesOnPanel_ > kPanelPatience) {
        // A pick did not close the choice: take all three.
        if (engine::Button* all = HandlerButton(view->SelectView.Get(), "BtnAllGetSkillClick")) {
            all->Click();
            return true;
        }
    }
    int owned = 0;
    for (const auto& s : GameData::UserData.HaveSkill)
        if (s && s->ishave) ++owned;
    engine::Button* best = nullptr;
    int bestScore = -1;
    for (const auto& card : view->AllSkillItem) {
        engine::GameObject* c = card.Get();
        if (!Shown(c)) continue;
        engine::Button* button = ButtonOf(c);
        engine::Text* name = engine::FindComponent<engine::Text>(c, "name");
        if (!button || !name) continue;
        int score = 0;
        for (const auto& s : GameData::UserData.HaveSkill)
            if (s && s->name == name->text) score = CardScore(*s, owned);
        if (score > bestScore) {
            bestScore = score;
            best = button;
        }
    }
    if (!best) return false;
    best->Click();
    return true;
}

// --- props ---

bool AutoplayBot::ThrowAwayCommonProp() {
    FightView* view = view_.Get();
    const auto& held = GameData::HaveProp;
    size_t index = held.size();
    for (size_t i = 0; i < held.size(); ++i)
        if (held[i] && held[i]->type == 2) {
            index = i;
            break;
        }
    if (index == held.size()) return false;
    // The held-prop row lists the props in order; icons on their way out are skipped.
    engine::GameObject* layout = view->PropLayout.Get();
    if (!layout) return false;
    size_t n = 0;
    for (engine::GameObject* icon : layout->transform().Children()) {
        if (icon->RemovalPending()) continue;
        if (n++ != index) continue;
        engine::Button* open = ButtonOf(icon);
        if (!open) return false;
        open->Click();  // the detail box of that prop
        engine::Button* away = FirstButtonNamedButton(view->FrameView.Get());
        if (!away) return false;
        away->Click();
        return true;
    }
    return false;
}

bool AutoplayBot::AnswerProp() {
    FightView* view = view_.Get();
    engine::GameObject* panel = view->PropView.Get();
    if (!Ready(panel)) return false;
    engine::Button* equip = HandlerButton(panel, "BtnZhuangBeiClick");
    engine::Button* drop = HandlerButton(panel, "BtnDiuQiClick");
    const bool full = GameData::HaveProp.size() >= FightView::kMaxProps;
    const bool super = view->curProp && view->curProp->type == 1;
    if (framesOnPanel_ > kPanelPatience) {
        // The equip was refused: leave the prop.
        if (drop) drop->Click();
        return drop != nullptr;
    }
    if (!view->curProp || (full && !super)) {
        if (drop) drop->Click();
        return drop != nullptr;
    }
    // A super prop is worth more than any piece of equipment.
    if (full && super) ThrowAwayCommonProp();
    if (equip) equip->Click();
    return equip != nullptr;
}

bool AutoplayBot::AnswerBackpack() {
    FightView* view = view_.Get();
    if (!Ready(view->BeiBaoView.Get())) return false;
    if (engine::Button* close = HandlerButton(view->BeiBaoView.Get(), "BeiBaoClose")) {
        close->Click();
        return true;
    }
    return false;
}

bool AutoplayBot::AnswerEnd() {
    if (!pressEndButtons) return false;
    FightView* view = view_.Get();
    engine::GameObject* panel = Shown(view->SucessView.Get()) ? view->SucessView.Get() : view->FailView.Get();
    // The end panels get a longer look.
    if (!Ready(panel, 3 * thinkDelay)) return false;
    engine::Button* collect = HandlerButton(panel, panel == view->SucessView.Get() ? "BtnSucessGet" : "BtnFailGet");
    if (!collect || framesOnPanel_ > kPanelPatience * 4) return false;
    if (framesOnPanel_ == 1) {
        // The battle's summary, once, for whoever watches a headless game.
        const bool won = panel == view->SucessView.Get();
        engine::Log(std::string("autoplay: ") + (won ? "win" : "loss") + " after " +
                    Util::FormatTime(static_cast<int>(time().GameTime() - startTime_)) + ", level " +
                    std::to_string(GameData::CurExpLv) + ", " + std::to_string(GameData::KillEnemyCount - startKills_) +
                    " kills");
    }
    collect->Click();
    return true;
}

// --- steering ---

void AutoplayBot::Drag(engine::Vec2 dir) {
    VirtualController* stick = stick_.Get();
    if (!stick) return;
    if (dir.x == 0 && dir.y == 0) {
        if (dragging_) stick->EndDrag();
        dragging_ = false;
        return;
    }
    if (!dragging_) {
        stick->PointerDown(kStickCentre);
        stick->BeginDrag(kStickCentre);
        dragging_ = true;
    }
    const engine::Vec2 d = dir.Normalized() * kDragLength;
    stick->Drag({kStickCentre.x + d.x, kStickCentre.y + d.y});
}

// The hero's state for one decision: whether it is healthy enough to fight,
// whether the blade swings soon enough to step up to the enemies, and how
// near an enemy must be to count as danger.
struct AutoplayBot::Stance {
    bool brave = false;
    bool stepUp = false;
    float radius = kDangerRadius;
};

// An enemy near enough to matter, or something worth picking up, and its weight.
struct AutoplayBot::Pull {
    engine::Vec2 p;
    float w;
};

void AutoplayBot::Steer() {
    GameMainController* director = director_.Get();
    engine::GameObject* hero = director->player.Get();
    if (!hero) return;
    const engine::Vec3 h3 = hero->transform().Position();
    const engine::Vec2 h{h3.x, h3.y};
    const Stance stance = ReadStance(*hero);
    const std::vector<Pull> threats = Threats(*director, h);
    const std::vector<Pull> lures = Lures(h3, stance, threats);
    const engine::Vec2 choice = Choose(h, stance, threats, lures);
    heading_ = choice;
    Drag(choice);
}

// When the blade swings next: the swing shows on the hero's body.
AutoplayBot::Stance AutoplayBot::ReadStance(engine::GameObject& hero) {
    const double now = time().GameTime();
    PlayerController* pc = hero.GetComponent<PlayerController>();
    const bool swinging = pc && pc->animator && pc->animator->CurrentState() == "Attack";
    if (swinging && !swinging_) lastSwing_ = now;
    swinging_ = swinging;
    const double untilSwing = lastSwing_ < 0 ? kSwing : lastSwing_ + kSwing - now;
    Stance s;
    s.brave = pc && pc->HP > 0 && static_cast<float>(pc->Hp()) > kBrave * static_cast<float>(pc->HP);
    s.stepUp = s.brave && untilSwing <= kStepUp && untilSwing > -kSwingLate;
    s.radius = s.brave ? kBraveRadius : kDangerRadius;
    return s;
}

// The living enemies near enough to matter, bosses counting more.
std::vector<AutoplayBot::Pull> AutoplayBot::Threats(GameMainController& director, engine::Vec2 h) {
    std::vector<Pull> threats;
    for (const auto& handle : director.AllEnemy) {
        engine::GameObject* obj = handle.Get();
        if (!obj) continue;
        EnemyController* e = obj->GetComponent<EnemyController>();
        if (!e || e->IsDie) continue;
        const engine::Vec3 p = obj->transform().Position();
        const engine::Vec2 q{p.x, p.y};
        if ((q - h).Length() > kDangerRadius + 2 * kLookAhead) continue;
        threats.push_back({q, obj->CompareTag(Tags::Boss) ? kBossThreat : 1.0f});
    }
    return threats;
}

// What is worth going to: gems near by, props farther, and for a healthy
// hero the nearest enemy, which draws it into the blade's reach.
std::vector<AutoplayBot::Pull> AutoplayBot::Lures(engine::Vec3 h3, const Stance& stance,
                                                  const std::vector<Pull>& threats) {
    const engine::Vec2 h{h3.x, h3.y};
    std::vector<Pull> lures;
    engine::World* world = GetWorld();
    float nearestGem = kNowhere;
    engine::Vec2 nearestGemPos{};
    for (engine::GameObject* gem : world->FindAllWithTag(Tags::JingYan)) {
        const engine::Vec3 p = gem->transform().Position();
        const engine::Vec2 q{p.x, p.y};
        const float d = (q - h).Length();
        if (d < nearestGem) {
            nearestGem = d;
            nearestGemPos = q;
        }
        if (d <= kGemRadius) lures.push_back({q, kGemLure});
    }
    // With no gem near, the nearest one far away still draws a little.
    if (lures.empty() && nearestGem < kNowhere) lures.push_back({nearestGemPos, kFarGemLure});
    if (time().GameTime() >= nextPropScan_) {
        nextPropScan_ = time().GameTime() + kPropScanInterval;
        havePropTarget_ = false;
        float best = kPropRadius;
        for (engine::GameObject* root : world->Roots()) {
            if (!Shown(root)) continue;
            if (!root->GetComponent<PropItem>() && !root->GetComponent<CommonPropItem>()) continue;
            const engine::Vec3 p = root->transform().Position();
            const float d = engine::Distance2D(p, h3);
            if (d < best) {
                best = d;
                propTarget_ = p;
                havePropTarget_ = true;
            }
        }
    }
    if (havePropTarget_) lures.push_back({{propTarget_.x, propTarget_.y}, kPropLure});
    if (stance.brave) {
        float nearest = kNowhere;
        engine::Vec2 prey{};
        for (const Pull& t : threats) {
            const float d = (t.p - h).Length();
            if (d < nearest) {
                nearest = d;
                prey = t.p;
            }
        }
        if (nearest < kNowhere && nearest > kBladeFar) lures.push_back({prey, kPreyLure});
    }
    return lures;
}

// Standing still is one choice, and each of sixteen directions another: the
// one with the least danger ahead and the most to pick up (or cut down) wins.
engine::Vec2 AutoplayBot::Choose(engine::Vec2 h, const Stance& stance, const std::vector<Pull>& threats,
                                 const std::vector<Pull>& lures) const {
    auto danger = [&](engine::Vec2 p) {
        float sum = 0;
        for (const Pull& t : threats) {
            const float d = (p - t.p).Length();
            if (d >= stance.radius) continue;
            if (stance.stepUp && d >= kBladeNear) continue;  // about to be cut down
            const float k = (stance.radius - d) / stance.radius;
            sum += t.w * k * k * (d < kTouch ? kTouchDanger : 1.0f);
        }
        return sum;
    };
    // Enemies the next swing would reach from p.
    auto blade = [&](engine::Vec2 p) {
        if (!stance.stepUp) return 0.0f;
        float sum = 0;
        for (const Pull& t : threats) {
            const float d = (p - t.p).Length();
            if (d >= kBladeNear && d <= kBladeFar) sum += 1;
        }
        return sum;
    };
    auto lure = [&](engine::Vec2 dir) {
        float best = 0;
        for (const Pull& l : lures) {
            engine::Vec2 to = l.p - h;
            const float d = to.Length();
            if (d < 1e-4f) continue;
            const float along = (to.x * dir.x + to.y * dir.y) / d;
            if (along > 0) best = std::max(best, l.w * along / (1 + kLureFalloff * d));
        }
        return best;
    };

    engine::Vec2 choice{};
    float bestScore = -danger(h) * kStandStillDanger + blade(h);
    for (int i = 0; i < kDirections; ++i) {
        const float a = static_cast<float>(i) * 2 * std::numbers::pi_v<float> / kDirections;
        const engine::Vec2 dir{engine::Cos(a), engine::Sin(a)};
        const engine::Vec2 p1 = h + dir * kLookAhead;
        const engine::Vec2 p2 = h + dir * (2 * kLookAhead);
        float score = -(danger(p1) + kFarLookDanger * danger(p2)) + lure(dir) + blade(p1);
        // Keep a course rather than jitter, but only where there is something to run from or to.
        if (score != 0) score += kKeepCourse * (dir.x * heading_.x + dir.y * heading_.y);
        if (score > bestScore) {
            bestScore = score;
            choice = dir;
        }
    }
    return choice;
}
