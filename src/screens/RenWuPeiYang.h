#pragma once
// The character cultivation panel: the hero's attributes, each with a level
// kept on the server. It shows the chosen attribute's level, icon, name and
// bonus, and buys the next level with gold (锐金) through the server.
#include <memory>
#include <string>
#include <vector>

#include "data/CharUpgrade.h"
#include "engine/core/Handle.h"
#include "engine/scene/Component.h"

namespace engine {
class Button;
class GameObject;
class Image;
class Text;
}  // namespace engine
class EnterGameView;

class RenWuPeiYang : public engine::Component {
public:
    static constexpr const char* kTooLittleGold = "锐金不足，无法升级";
    static constexpr const char* kUpgraded = "升级成功";
    static constexpr const char* kFailed = "升级失败，请稍后再试";

    std::vector<engine::Handle<engine::Button>> AllAtribute;  // button i chooses attribute i + 1
    engine::Handle<engine::Image> ZiLiIcon;                   // the attribute's icon
    engine::Handle<engine::Text> ZiLiVal;                     // "LV" and the level
    engine::Handle<engine::Text> Title;                       // the attribute's name at its level
    engine::Handle<engine::Text> AddBuftitle;                 // the bonus of its level
    engine::Handle<engine::Text> RuiJinVal;                   // "X" and the next level's price
    engine::Handle<engine::Text> TitleRuiJinVal;              // the player's gold
    engine::Handle<engine::GameObject> ShengManji;            // the maximum-level mark
    engine::Handle<engine::GameObject> BtnShengJi;            // the upgrade button
    engine::Handle<EnterGameView> entergameview;              // its currencies follow an upgrade

    int32_t curcount = 1;  // the chosen attribute, from 1

    void Fields(engine::FieldVisitor& v) override;
    void Awake() override;
    void OnEnable() override;

    void UpdateUI();
    void SelectAttribute(int32_t id);
    void BtnUpGradeClick();

    static std::shared_ptr<CharUpgrade> GetCharUpDataByLv(int32_t id, int32_t lv);
    static std::shared_ptr<CharUpgrade> GetNextCharUpDataByLv(int32_t id, int32_t lv);

    // The upgrade reply for attribute `id` (the one asked for, whatever is
    // chosen now): applied to the account even when the panel is gone.
    static void OnUpgradeReply(engine::Handle<RenWuPeiYang> panel, int32_t id, const std::string& text);

private:
    static int32_t LevelOf(int32_t id);
};
