/*
 * Holds one prop record, shows its picture, and on the hero's touch fires the record as an event
 * and removes the object. InitData has to supply the record first, since a touch without one is
 * ignored.
 */
#include "battle/CommonPropItem.h"

#include "battle/SkillBase.h"
#include "data/EventManager.h"
#include "data/LoadResources.h"
#include "engine/draw/SpriteRenderer.h"
#include "engine/physics/Physics.h"
#include "engine/scene/Registry.h"
#include "engine/scene/World.h"

BW_COMPONENT(CommonPropItem);

void CommonPropItem::InitData(const std::shared_ptr<CommonProp>& dt) {
    data = dt;
    if (auto* sprite = gameObject().GetComponent<engine::SpriteRenderer>())
        sprite->sprite = dt ? LoadResources::LoadSprite(*GetWorld(), "Commonprop/" + dt->res) : nullptr;
}

void CommonPropItem::OnTriggerEnter(engine::TriggerArea& other) {
    // Only the hero picks it up, once.
    if (!other.gameObject().CompareTag(Tags::Player) || gameObject().RemovalPending() || !data) return;
    // The event carries the shared record itself, so listeners can keep it after this object is
    // gone.
    EventManager::Fire(EventType::AddCommonProp, data);
    GetWorld()->Destroy(&gameObject());
}
