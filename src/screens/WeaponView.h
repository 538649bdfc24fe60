#pragma once
// The weapon panel: pages through the weapons of the weapon table, shows the
// shown weapon's name, bonus, description, its level as up to five stars and
// its souls toward the next level, and forges it with souls (灵魂) through
// the server. A weapon's last level unlocks the next one. The skin view
// inside lists every weapon and chooses the one in use, which decides the
// hero of the battle.
#include <memory>
#include <string>
#include <vector>

#include "data/Weapon.h"
#include "data/WeaponInfo.h"
#include "engine/core/Handle.h"
#include "engine/scene/Component.h"

namespace engine {
class AnimationPlayer;
class Button;
class GameObject;
class Image;
class Text;
}  // namespace engine

class WeaponView : public engine::Component {
public:
    static constexpr const char* kTooFewSouls = "灵魂不足，无法铸魂";
    static constexpr const char* kFailed = "铸魂失败，请稍后再试";
    static constexpr const char* kChangeFailed = "更换失败，请稍后再试";
    // Forging needs more souls than this.
    static constexpr int32_t kSoulsNeeded = 100;
    // The line under the forge button ("Btnlvup/SoulHint"): the scene's own
    // words while the player can forge; while the souls held are too few,
    // the least the forge takes, counted as its check counts.
    static std::string SoulHintText(int32_t souls);
    static constexpr const char* kSoulHint = "注满灵魂即可升星";

    using Ref = engine::Handle<engine::GameObject>;

    engine::Handle<engine::Text> WeaponName, BuffName, Descript;
    engine::Handle<engine::Text> YongYouLinghunVal;        // the player's souls
    Ref Star_1Bg, Star_2Bg, Star_3Bg, Star_4Bg, Star_5Bg;  // empty star frames
    Ref Star_1, Star_2, Star_3, Star_4, Star_5;            // lit stars
    Ref Slidebg;                                           // the progress bar's frame
    engine::Handle<engine::Image> SliderImg;               // the progress bar
    engine::Handle<engine::Text> RateText;                 // invested souls "/" souls needed
    Ref Btnlvup;                                           // the upgrade button
    Ref YongYou;                                           // the souls-owned group
    Ref ManJi;                                             // the maximum-level mark
    Ref WeiJieSuo;                                         // the locked mark
    Ref Dao1, Dao2, Dao3, Dao4;                            // weapons 1 to 4, unlocked
    Ref Dao_2, Dao_3, Dao_4;                               // weapons 2 to 4, locked
    engine::Handle<engine::AnimationPlayer> BaoPo;         // the burst after a forging
    Ref SkinView;                                          // the skin view
    std::vector<Ref> AllWuQi;                              // one skin entry per weapon
    engine::Handle<engine::Button> BtnLeft, BtnRight, BtnSkin;

    int32_t curpage = 0;  // the shown weapon's index in AllWeapon

    void Fields(engine::FieldVisitor& v) override;
    void Awake() override;
    void OnEnable() override;

    void UpdateUI();
    void BtnLeftClick();
    void BtnRightClick();
    void BtnShengJiClick();
    void BtnSkinClick();
    void UpdateSkinView();

    static WeaponInfo* GetWeaponDataById(int32_t id);
    static std::shared_ptr<Weapon> GetWeaponByIDAndLv(int32_t id, int32_t lv);
    static std::shared_ptr<Weapon> GetNextLvWeaponById(int32_t id, int32_t lv);
    // Whether the weapon has reached its last level (`Lv` is not used).
    static bool IsManJiByCurId(int32_t id, int32_t Lv);

    // The replies, applied to the account even when the panel is gone.
    static void OnUpgradeReply(engine::Handle<WeaponView> panel, int32_t id, const std::string& text);
    static void OnChangeReply(engine::Handle<WeaponView> panel, int32_t id, const std::string& text);

    // Plays the forge burst under the panel's "bg".
    void PlayBurst();

private:
    void ChooseWeapon(int32_t id);
};
