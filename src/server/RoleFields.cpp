/*
 * Builds one constant table that ties field names to members of RoleBaseData, so that callers can
 * walk a record by name. An entry carries a pointer to member of either int32_t or float type, and
 * the one that is not null tells the caller how to read the field.
 */
#include "server/RoleFields.h"

#include <array>

namespace server {

namespace {

constexpr RoleField Int(std::string_view name, int32_t RoleBaseData::*m) { return {name, m, nullptr}; }
constexpr RoleField Real(std::string_view name, float RoleBaseData::*m) { return {name, nullptr, m}; }

// The size must match the list: a missing entry would leave an empty name with two null pointers,
// and an extra one does not compile.
const std::array<RoleField, 20> kFields = {
    Int("LingHun", &RoleBaseData::LingHun),
    Int("TianCiQiYuanCount", &RoleBaseData::TianCiQiYuanCount),
    Int("Gold", &RoleBaseData::Gold),
    Int("EeachExp", &RoleBaseData::EeachExp),
    Int("LingShi", &RoleBaseData::LingShi),
    Int("BaseExp", &RoleBaseData::BaseExp),
    Real("EnemyAttackSpeed", &RoleBaseData::EnemyAttackSpeed),
    Int("CurChapterLv", &RoleBaseData::CurChapterLv),
    Real("BaseCrt", &RoleBaseData::BaseCrt),
    Real("BaseExpBuf", &RoleBaseData::BaseExpBuf),
    Int("BaseAttack", &RoleBaseData::BaseAttack),
    Real("BaseCD", &RoleBaseData::BaseCD),
    Real("EnemyMoveSpeed", &RoleBaseData::EnemyMoveSpeed),
    Real("BaseDefened", &RoleBaseData::BaseDefened),
    Real("BaseMiss", &RoleBaseData::BaseMiss),
    Int("BaseHp", &RoleBaseData::BaseHp),
    Int("BaseHealthy", &RoleBaseData::BaseHealthy),
    Int("GetDimondCount", &RoleBaseData::GetDimondCount),
    Int("BaseHealLv", &RoleBaseData::BaseHealLv),
    Real("BaseSpeed", &RoleBaseData::BaseSpeed),
};

}  // namespace

std::span<const RoleField> RoleFields() { return kFields; }

}  // namespace server
