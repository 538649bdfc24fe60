#include "battle/CSkillYuJianShu.h"

#include <algorithm>

#include "data/Util.h"
#include "engine/physics/Physics.h"
#include "engine/scene/Registry.h"
#include "engine/scene/Time.h"
#include "engine/scene/World.h"

BW_COMPONENT(CSkillYuJianShu);

void CSkillYuJianShu::Fields(engine::FieldVisitor& v) {
    SkillBase::Fields(v);
    v("TargetPos", TargetPos);
    v("Direction", Direction);
    v("MidPos", MidPos);
    v("percentspeed", percentspeed);
    v("speed", speed);
    v("percent", percent);
    v("isstart", isstart);
}

void CSkillYuJianShu::InitData(const std::vector<engine::Vec3>& alltargetPos, const Skill& sdata) {
    GetWorld()->Destroy(&gameObject(), kMaxLife);
    skilldata.attack = sdata.attack;
    skilldata.aoe = sdata.aoe;
    skilldata.isSuperSkill = sdata.isSuperSkill;
    if (alltargetPos.empty()) {
        GetWorld()->Destroy(&gameObject());
        return;
    }
    TargetPos = alltargetPos;
    percent = 0;
    const engine::Vec3 pos = transform().Position();
    const engine::Vec3 target = TargetPos.front();
    MidPos = Util::GetMiddlePostion(pos.xy(), target.xy());
    // `percent` grows by `speed` units a second measured along the straight
    // line. A target on the start point is reached in the first frame.
    percentspeed = speed / std::max(engine::Distance(target, pos), 1e-6f);
    isstart = true;
}

void CSkillYuJianShu::Update() {
    if (!isstart) return;
    percent += percentspeed * time().DeltaTime();
    if (percent >= 1) {
        percent = 1;
        GetWorld()->Destroy(&gameObject());
    }
    // The curve starts where the sword is in this frame, so it bends toward
    // the target as it goes and ends exactly on it.
    const engine::Vec3 pos = transform().Position();
    const engine::Vec3 target = TargetPos.front();
    const engine::Vec2 p = Util::Bezier(percent, pos.xy(), MidPos, target.xy());
    transform().SetRight((p - pos.xy()).Normalized());
    transform().SetPosition({p, percent >= 1 ? target.z : pos.z});
}

void CSkillYuJianShu::OnTriggerEnter(engine::TriggerArea& other) {
    // Enemies take the sword's damage through its tag; the sword flies on.
    (void)other;
}
