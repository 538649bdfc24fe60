#include "battle/DestorySelf.h"

#include "engine/AnimationPlayer.h"
#include "engine/Registry.h"
#include "engine/World.h"

BW_COMPONENT(DestorySelf);

void DestorySelf::Start() {
    anim = gameObject().GetComponent<engine::AnimationPlayer>();
    engine::Destroy(&gameObject(), anim ? anim->CurrentLength() : 0);
}
