#pragma once
#include "data/Skill.h"
#include "data/SkillUp.h"

// One upgrade step applied to an owned skill, as the level-up choice and the
// developer keys apply it: counts and plain values are added, the other
// fields move by the step's percentage of their current value (integer
// results truncated), and the skill gains a level.
struct SkillUpgrade {
    static void Apply(Skill& s, const SkillUp& u);
};
