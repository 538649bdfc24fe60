/*
 * Registers the component; its behaviour comes from its header and base class.
 */
#include "battle/CFeiLaiYun.h"

#include "engine/scene/Registry.h"

BW_COMPONENT(CFeiLaiYun);
