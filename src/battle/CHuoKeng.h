#pragma once
#include "battle/SkillFeiLaiYunHuoKeng.h"

// The burning crater of the super meteor (template "CHuoKeng", tag
// "FeiLaiYun"): it burns as the meteor's crater does; the super meteor
// gives it its numbers and decides how long it lasts.
class CHuoKeng : public SkillFeiLaiYunHuoKeng {};
