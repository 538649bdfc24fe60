#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "battle/BattlePanel.h"
#include "battle/DamageMeter.h"
#include "data/BaseProp.h"
#include "data/CommonProp.h"
#include "data/Skill.h"
#include "data/SkillUp.h"
#include "data/SuperProp.h"
#include "data/TableFile.h"
#include "engine/core/Handle.h"
#include "engine/scene/GameObject.h"
#include "net/HttpParams.h"
#include "net/PassLvRet.h"

namespace engine {
class Image;
class Sprite;
class Text;
}  // namespace engine
class GameMainController;
class PlayerController;

// The battle scene's panel. It turns the hero's experience into levels and
// offers skills at each level-up; it takes the props the hero picks up,
// equips them on the hero or its skills and throws them away again; it
// runs the battle clock; and it ends the battle: the won chapter goes to
// the server, the win or loss panel shows, and its buttons lead back to
// "MainScene". Everything reaches it through the event bus; its buttons
// are bound in its file (FightViewButton).
class FightView : public BattlePanel {
public:
    // --- set in the panel's file, in this order ---
    engine::Handle<engine::Image> JyJinDu;                         // experience bar
    engine::Handle<engine::Text> Lv;                               // "Lv." and the level
    engine::Handle<engine::GameObject> SelectView;                 // the level-up choice
    std::vector<engine::Handle<engine::GameObject>> AllSkillItem;  // its offer cards
    engine::Handle<engine::GameObject> PropView;                   // a prop just picked up
    engine::Handle<engine::Text> PropName;
    engine::Handle<engine::Text> PropDescript;
    engine::Handle<engine::Image> PropIcon;
    engine::Handle<engine::GameObject> PropLayout;       // the props held, inside PropView
    engine::Handle<engine::GameObject> PropItem;         // one icon of that row
    engine::Handle<engine::GameObject> SucessView;       // win panel
    engine::Handle<engine::GameObject> FailView;         // loss panel
    engine::Handle<engine::GameObject> SkillLayout;      // the owned skills on the battle screen
    engine::Handle<engine::GameObject> SkillItem;        // one icon of that row
    engine::Handle<engine::GameObject> FrameView;        // detail box over PropView
    engine::Handle<PlayerController> Player;             // the hero of this battle
    engine::Handle<engine::GameObject> BeiBaoView;       // backpack
    engine::Handle<engine::GameObject> BeiBaoItem;       // one backpack icon
    engine::Handle<engine::GameObject> BeiBaoLayout;     // the backpack's icons
    engine::Handle<engine::GameObject> BeiBaoFrameView;  // detail box over the backpack
    engine::Handle<engine::Text> Times;                  // battle clock
    int32_t curtimesecond = 0;                           // seconds shown so far
    std::shared_ptr<BaseProp> curProp;                   // the prop on show in PropView

    // Extra read-outs of the panel (each may be left out of the file).
    engine::Handle<engine::Text> PropKind;           // what kind of prop is on show
    engine::Handle<engine::Text> PropCount;          // how many props are held, in PropView
    engine::Handle<engine::Text> BeiBaoCount;        // the same, in the backpack
    engine::Handle<engine::GameObject> BeiBaoEmpty;  // shown while nothing is held
    engine::Handle<engine::GameObject> WaitView;     // shown while the won chapter is reported
    engine::Handle<engine::Text> SucessText;         // the win panel's summary
    engine::Handle<engine::Text> FailText;           // the loss panel's summary
    engine::Handle<engine::GameObject> PauseView;    // the pause panel
    engine::Handle<engine::Image> HpFill;            // the hero's hit points on the HUD
    engine::Handle<engine::Text> HpText;
    engine::Handle<engine::GameObject> MoveHint;   // "拖动屏幕移动", in the first battle only
    engine::Handle<engine::GameObject> DamageRow;  // one skill's damage on a results panel
    engine::Handle<engine::GameObject> RewardRow;  // one reward on the win panel

    // The most props held at once.
    static constexpr size_t kMaxProps = 6;
    // The common prop that heals at once instead of being held.
    static constexpr int32_t kHealPropID = 32;

    // Seconds of real time between two reports of a win the server did not take.
    static constexpr double kPassRetrySeconds = 3;
    // The most damage rows a results panel shows.
    static constexpr size_t kDamageRows = 6;
    // Books the enemies' damage for the results (the frame benchmark turns it off).
    bool meterDamage = true;

    // --- lifecycle ---
    void Awake() override;       // the battle's input seam (BattleInput) on this object
    void OnEnable() override;    // set-up, each time shown
    void Start() override;       // isFight = true
    void OnDestroy() override;   // drops the subscriptions
    void Update() override;      // pause keys, the HUD's hit points, the hint, report retries
    void LateUpdate() override;  // meters the enemies that came this frame
    void Fields(engine::FieldVisitor& v) override;
    void SetPlayer(PlayerController* player) override;

    // --- experience and level-up choice ---
    void AddExp(float exp);
    void ShowSelectSkillView();
    void BtnAllGetSkillClick();
    void BtnReFreshClick();
    void AddSkillCallBack(const std::shared_ptr<Skill>& skill);

    // --- props, backpack and equipment ---
    void GetProp(const std::shared_ptr<SuperProp>& prop);
    void GetCommonProp(const std::shared_ptr<CommonProp>& data);
    void BtnZhuangBeiClick();
    void BtnDiuQiClick();
    void BeiBaoDianJi();
    void BeiBaoClose();
    void BeiBaoGuanBi();
    void BtnDianJiClick();
    void UpdatePropView();
    void ShowFrameBox(const std::shared_ptr<BaseProp>& prop);
    void UpdateBeiBaoView();
    void BeiBaoInstruction(const std::shared_ptr<BaseProp>& prop);

    // --- clock and end of battle ---
    void ShowTime();
    void GameSucess();
    void GameFail();
    void BtnSucessGet();
    void DoubleGet();
    void BtnFailGet();
    void BtnFuHuo();

    // --- pausing ---
    // Every panel that holds the battle still: the level-up choice, a prop
    // picked up, the backpack, the pause panel, the report wait and both end panels.
    bool PausingPanelOpen() const;
    // Goes on with the battle unless a pausing panel is still open: the one
    // rule every panel follows when it closes.
    void Resume();
    void BtnPauseClick();  // the HUD button, Esc, P or the pad's start button
    void TogglePause();    // the pause key: pause, or go on when paused
    void BtnResumeClick();
    // Leaves the battle as lost: nothing is reported or granted, and the
    // main scene opens on the chapter list.
    void BtnQuitClick();

    // --- what the results panels show ---
    int32_t Kills() const { return kills_; }
    bool Revived() const { return revived_; }
    const DamageBook& Damage() const { return damage_; }
    DamageBook& Damage() { return damage_; }
    // How the report of a won battle stands.
    enum class PassState { None, Waiting, Taken, Refused, Retrying, Offline };
    PassState Pass() const { return pass_; }
    int32_t PassRetries() const { return retries_; }
    // The three stars of a win: won, at least half the hit points left, no revive.
    std::array<bool, 3> Stars() const;

    // The button handlers by name, for the panel's file.
    static bool HasHandler(std::string_view name);
    bool RunHandler(std::string_view name);

    // --- the rules, on records (also used by tests) ---
    // The level that `exp` total experience reaches in the FightExp table:
    // the first row whose TotleLv is at least exp; 0 when none is.
    static int32_t LevelOf(float exp);
    // Turns the prop's skill into its super form (sign +1) or back (-1);
    // returns the skill changed (a fresh record when the hero has none of that id).
    static std::shared_ptr<Skill> ApplySuperProp(const SuperProp& prop, int sign);
    // The hero bonus of a common prop, on (sign +1) or off (-1).
    static void ApplyCommonProp(PlayerController* hero, const CommonProp& p, int sign);
    // What the panel shows of a prop of either kind.
    static std::string PropNameOf(const BaseProp& prop);
    static std::string PropDescriptOf(const BaseProp& prop);
    const engine::Sprite* PropIconOf(const BaseProp& prop) const;

private:
    // The pick of one offer card: candidate `index` of `candidates`, upgrade `num`.
    void Pick(const std::shared_ptr<RecordList<Skill>>& candidates, size_t index, size_t num);
    // The detail box of a held prop and the throw-away step behind its button.
    void ShowBox(engine::GameObject* box, const std::shared_ptr<BaseProp>& prop, void (FightView::*view)());
    void ThrowAway(const std::shared_ptr<BaseProp>& prop, engine::Handle<engine::GameObject> box,
                   void (FightView::*view)());
    // Rebuilds a row of held-prop icons under `layout` from `item`.
    void FillPropRow(engine::GameObject* layout, engine::GameObject* item,
                     void (FightView::*onIcon)(const std::shared_ptr<BaseProp>&));
    void UpdatePropCounts();
    void ShowSucessView();
    std::string SummaryText() const;
    void OnEnemyDie();
    // The server's answer to the won chapter's report.
    void PassAnswered(const std::string& text, bool taken, const PassLvRet& reply);
    void SendPass();
    void RequestPass();  // the report as it stands: with the record, or the plain one
    // The chapter, the table of time, level and kills, and the damage rows of `view`.
    void FillResults(engine::GameObject* view);
    void FillRewards();
    void ShowHud();

    GameMainController* director_ = nullptr;
    DamageBook damage_;
    int32_t kills_ = 0;
    bool revived_ = false;
    int32_t hpShown_ = -1, hpMaxShown_ = -1;
    PassState pass_ = PassState::None;
    PassLvRet passReply_;
    HttpParams passParam_;
    std::function<void(const std::string&)> passCallback_;
    std::vector<uint8_t> passRecord_;  // the won battle's record, when it has a ticket
    double retryAt_ = 0;
    int32_t retries_ = 0;
    int32_t hpAtEnd_ = 0;
    int32_t lingShiBefore_ = 0;  // the account's spirit stones when the battle was won
};
