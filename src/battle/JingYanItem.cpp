#include "battle/JingYanItem.h"

#include <algorithm>

#include "battle/SkillBase.h"
#include "engine/scene/Fields.h"
#include "engine/scene/Registry.h"
#include "engine/scene/Time.h"
#include "engine/scene/World.h"

BW_COMPONENT(JingYanItem);

void JingYanItem::Fields(engine::FieldVisitor& v) { v("isMove", isMove); }

void JingYanItem::Start() {
    player = GetWorld()->FindWithTag(Tags::Player);
    isMove = true;
}

void JingYanItem::Update() {
    if (!isMove || !player) return;
    // The hero's feet; a gem within 1 unit closes a tenth of a second's share of the gap each frame.
    const engine::Vec3 goal = player->transform().Position() - engine::Vec3{0, 0.7f, 0};
    const engine::Vec3 pos = transform().Position();
    if (engine::Distance(pos, goal) > 1) return;
    const float k = std::min(1.0f, time().DeltaTime() * 10);
    transform().SetPosition(pos + (goal - pos) * k);
}
