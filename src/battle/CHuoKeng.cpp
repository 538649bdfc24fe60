/*
 * Registers the component, which adds no code to its base class.
 */
#include "battle/CHuoKeng.h"

#include "engine/scene/Registry.h"

BW_COMPONENT(CHuoKeng);
