#pragma once
#include "battle/SkillBase.h"
#include "engine/core/Handle.h"

class EnemyController;

// The thunder strike (templates "TianLeiYun" and "CTianLeiYun"). It strikes
// one enemy at once by a direct call, stays for a second to be seen and
// goes; it has no contact of its own.
class SkiillTianLeiYin : public SkillBase {
public:
    // Copies attack and aoe, then strikes `enemy` with the copied attack. An
    // enemy that is gone by now takes nothing and the strike goes at once.
    void InitData(engine::Handle<EnemyController> enemy, const Skill& sdata);

    void Fields(engine::FieldVisitor& v) override;
};
