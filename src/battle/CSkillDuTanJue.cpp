#include "battle/CSkillDuTanJue.h"

#include "engine/Registry.h"

BW_COMPONENT(CSkillDuTanJue);
