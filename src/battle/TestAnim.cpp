/*
 * Starts one fixed animation state when the component starts, provided an animation player is
 * assigned.
 */
#include "battle/TestAnim.h"

#include "engine/draw/AnimationPlayer.h"
#include "engine/scene/Fields.h"
#include "engine/scene/Registry.h"

BW_COMPONENT(TestAnim);

void TestAnim::Fields(engine::FieldVisitor& v) { v("anim", anim); }

void TestAnim::Start() {
    if (anim) anim->Play("Hurt");
}
