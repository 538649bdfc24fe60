/*
 * Schedules the object's removal after the current animation's length, or with no delay when there
 * is no animation player.
 */
#include "battle/DestorySelf.h"

#include "engine/draw/AnimationPlayer.h"
#include "engine/scene/Registry.h"
#include "engine/scene/World.h"

BW_COMPONENT(DestorySelf);

void DestorySelf::Start() {
    anim = gameObject().GetComponent<engine::AnimationPlayer>();
    GetWorld()->Destroy(&gameObject(), anim ? anim->CurrentLength() : 0);
}
