#pragma once
// The skill strengthening panel: a skill and one of its four attributes
// (damage, critical rate, critical damage, cool-down) are chosen; the panel
// shows the attribute's bonus, the fragments owned for it against the next
// level's price, and strengthens it through the server, which checks and
// takes the fragments.
#include <memory>
#include <string>
#include <vector>

#include "data/Item.h"
#include "data/Skill.h"
#include "data/SkillRank.h"
#include "engine/core/Handle.h"
#include "engine/scene/Component.h"

namespace engine {
class AnimationPlayer;
class Button;
class GameObject;
class Image;
class Text;
}  // namespace engine

class SkillView : public engine::Component {
public:
    static constexpr const char* kRefused = "碎片不足，无法强化";

    std::vector<engine::Handle<engine::Button>> AllBtnSkill;  // one per account skill
    std::vector<engine::Handle<engine::Button>> FragBtn;      // one per attribute
    engine::Handle<engine::Text> Descript;                    // the attribute's label and bonus
    engine::Handle<engine::Text> ValueText;                   // owned "/" needed
    engine::Handle<engine::Image> SlideImg;                   // owned / needed
    engine::Handle<engine::GameObject> Sliderbg;              // the bar group
    engine::Handle<engine::GameObject> BtnQiangHua;           // the strengthen button
    engine::Handle<engine::GameObject> ManjiTips;             // the maximum-level note
    engine::Handle<engine::AnimationPlayer> Anim;             // not used
    engine::Handle<engine::Text> LevelText;                   // the attribute's level, "Lv.N/30"
    std::string ShangHai = "伤害增加+";
    std::string Baoji = "暴击增加+";
    std::string BaoShang = "爆伤增加+";
    std::string LengQue = "冷却减少-";
    int32_t curSelectSkill = 1;
    int32_t curSelectindex = 0;

    void Fields(engine::FieldVisitor& v) override;
    void Awake() override;
    void OnEnable() override;

    void UpdateUI();
    void SelectSkill(int32_t id);
    void SelectAttribute(int32_t index);
    void BtnQiangHuaClick();

    static std::shared_ptr<Skill> GetSkillResById(int32_t id);
    // The chosen attribute's current level (0 when the account lacks the skill).
    int32_t GetNextAtrributeLv() const;
    std::shared_ptr<SkillRank> GetAtrributeLvdata() const;
    std::shared_ptr<SkillRank> GetNextAtrributeLvdata() const;
    // Fragments owned for the chosen attribute.
    int32_t GetFragmentValuaByID() const;
    // The fragment item that pays for the chosen attribute, or nothing.
    std::shared_ptr<Item> ChosenFragment() const;

    static void OnStrengthenReply(engine::Handle<SkillView> panel, const std::string& text);

    // A float as the panel writes it: up to seven significant digits, a point.
    static std::string FloatText(float value);
};
