#pragma once
#include "engine/scene/Component.h"

// A marker on the super poison pool's template ("CDuTanJue"). It does
// nothing: the pool works through its Skill_DuTanJue.
class CSkillDuTanJue : public engine::Component {};
