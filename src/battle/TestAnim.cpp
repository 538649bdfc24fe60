#include "battle/TestAnim.h"

#include "engine/AnimationPlayer.h"
#include "engine/Fields.h"
#include "engine/Registry.h"

BW_COMPONENT(TestAnim);

void TestAnim::Fields(engine::FieldVisitor& v) { v("anim", anim); }

void TestAnim::Start() {
    if (anim) anim->Play("Hurt");
}
