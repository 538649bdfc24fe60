/*
 * Registers the marker component, which has no behaviour of its own.
 */
#include "battle/CSkillDuTanJue.h"

#include "engine/scene/Registry.h"

BW_COMPONENT(CSkillDuTanJue);
