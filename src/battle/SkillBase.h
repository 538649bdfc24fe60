#pragma once
#include <string_view>

#include "data/Skill.h"
#include "data/TableJson.h"
#include "engine/scene/Component.h"
#include "engine/scene/Fields.h"

// The tags of the objects that meet in trigger contacts. An enemy decides by
// the tag of the object that touched it what happens; skill effects carry one
// tag per effect kind.
namespace Tags {
inline constexpr std::string_view Player = "Player";
inline constexpr std::string_view Enemy = "Enemy";
inline constexpr std::string_view Boss = "Boss";
inline constexpr std::string_view Dao = "Dao";          // the hero's blade (no SkillBase)
inline constexpr std::string_view JingYan = "JingYan";  // experience gem
inline constexpr std::string_view AreaExp = "AreaExp";

inline constexpr std::string_view YuJianShu = "YuJianShu";            // flying sword
inline constexpr std::string_view HanBingJian = "HanBingJian";        // ice arrow (its frost burst)
inline constexpr std::string_view QiGongZhang = "QiGongZhang";        // palm wave
inline constexpr std::string_view LieHuoQiu = "LieHuoQiu";            // orbiting fire ball
inline constexpr std::string_view TaiJiZhen = "TaiJiZhen";            // Tai Chi array
inline constexpr std::string_view PoHunBiao = "PoHunBiao";            // soul dart
inline constexpr std::string_view CPoHunBiao = "CPoHunBiao";          // super soul dart
inline constexpr std::string_view DuTanJue = "DuTanJue";              // poison pool
inline constexpr std::string_view FeiLaiYun = "FeiLaiYun";            // the meteor's crater
inline constexpr std::string_view XuKongShi = "XuKongShi";            // void stone
inline constexpr std::string_view TaiJiZhenZiDan = "TaiJiZhenZiDan";  // Tai Chi bullet
inline constexpr std::string_view TianLeiYin = "TianLeiYin";          // thunder strike (damages by a direct call)
}  // namespace Tags

// The base of every skill effect. `skilldata` is the effect's own copy of the
// skill's numbers: the template sets it, the effect's InitData overwrites a
// few fields from the hero's live skill, and every other field keeps the
// template's value. An enemy touched by the effect's trigger area reads
// attack, attack2, frozen, repel, decelerateval, deceleratetime and
// poisontime from here, so the trigger area sits on the same object.
class SkillBase : public engine::Component {
public:
    Skill skilldata;

    void Fields(engine::FieldVisitor& v) override { v("skilldata", skilldata); }
};
