#include "battle/CHuoKeng.h"

#include "engine/Registry.h"

BW_COMPONENT(CHuoKeng);
