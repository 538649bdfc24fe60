#include "battle/CFeiLaiYun.h"

#include "engine/Registry.h"

BW_COMPONENT(CFeiLaiYun);
