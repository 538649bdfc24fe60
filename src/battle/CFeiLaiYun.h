#pragma once
#include "battle/SkillFeiLaiYun.h"

// The super meteor (template "CFeiLaiYun"). It falls like the meteor and
// leaves the super crater ("CHuoKeng"), whose numbers the super skill sets.
class CFeiLaiYun : public SkillFeiLaiYun {
protected:
    const char* CraterPerfab() const override { return "CHuoKeng"; }
};
