#pragma once
// What the two ice arrows (SkillHanBingjJian, CSkillHanBingJian) share: the
// head that finds the first enemy, and the frost burst.
#include "battle/SkillBase.h"
#include "engine/draw/AnimationPlayer.h"
#include "engine/draw/SpriteRenderer.h"
#include "engine/physics/Physics.h"
#include "engine/scene/GameObject.h"

namespace IceArrowParts {

// The untagged area of the child "Head", or none.
inline engine::TriggerArea* Head(engine::GameObject& arrow) {
    engine::GameObject* head = arrow.Find("Head");
    return head ? head->GetComponent<engine::TriggerArea>() : nullptr;
}

// Whether the head touches an enemy or a boss now.
inline bool HeadTouchesEnemy(const engine::TriggerArea* head) {
    if (!head || !head->ActiveAndEnabled()) return false;
    for (engine::TriggerArea* other : head->Touching()) {
        const engine::GameObject& obj = other->gameObject();
        if (obj.CompareTag(Tags::Enemy) || obj.CompareTag(Tags::Boss)) return true;
    }
    return false;
}

// The strike: the head stops looking, the burst area comes on (every enemy
// inside gets a contact), the arrow's picture turns fully transparent and
// its trail goes.
inline void Burst(engine::GameObject& arrow, engine::GameObject* tail) {
    if (engine::TriggerArea* head = Head(arrow)) head->SetEnabled(false);
    if (auto* burst = arrow.GetComponent<engine::CircleTrigger>()) burst->SetEnabled(true);
    if (auto* spr = arrow.GetComponent<engine::SpriteRenderer>()) spr->color = {0, 0, 0, 0};
    if (tail) tail->SetActive(false);
}

}  // namespace IceArrowParts
