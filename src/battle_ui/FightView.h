#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "battle/BattlePanel.h"
#include "data/BaseProp.h"
#include "data/CommonProp.h"
#include "data/Skill.h"
#include "data/SkillUp.h"
#include "data/SuperProp.h"
#include "data/TableFile.h"
#include "engine/GameObject.h"
#include "engine/Handle.h"

namespace engine {
class Image;
class Sprite;
class Text;
}  // namespace engine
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
    engine::Handle<engine::Image> JyJinDu;               // experience bar
    engine::Handle<engine::Text> Lv;                     // "Lv." and the level
    engine::Handle<engine::GameObject> SelectView;       // the level-up choice
    std::vector<engine::Handle<engine::GameObject>> AllSkillItem;  // its offer cards
    engine::Handle<engine::GameObject> PropView;         // a prop just picked up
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
    engine::Handle<engine::Text> PropKind;       // what kind of prop is on show
    engine::Handle<engine::Text> PropCount;      // how many props are held, in PropView
    engine::Handle<engine::Text> BeiBaoCount;    // the same, in the backpack
    engine::Handle<engine::GameObject> BeiBaoEmpty;  // shown while nothing is held
    engine::Handle<engine::GameObject> WaitView;     // shown while the won chapter is reported
    engine::Handle<engine::Text> SucessText;     // the win panel's summary
    engine::Handle<engine::Text> FailText;       // the loss panel's summary

    // The most props held at once.
    static constexpr size_t kMaxProps = 6;
    // The common prop that heals at once instead of being held.
    static constexpr int32_t kHealPropID = 32;

    // --- lifecycle ---
    void OnEnable() override;  // set-up, each time shown
    void Start() override;     // isFight = true
    void OnDestroy() override; // drops the subscriptions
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
    static const engine::Sprite* PropIconOf(const BaseProp& prop);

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
};
