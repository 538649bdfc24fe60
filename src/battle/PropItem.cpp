/*
 * InitData stores the prop with its skill and shows the prop's icon, and a later contact with the
 * hero passes that same shared prop to the AddProp listeners.
 */
#include "battle/PropItem.h"

#include "battle/SkillBase.h"
#include "data/EventManager.h"
#include "data/LoadResources.h"
#include "engine/draw/SpriteRenderer.h"
#include "engine/physics/Physics.h"
#include "engine/scene/Registry.h"
#include "engine/scene/World.h"

BW_COMPONENT(PropItem);

void PropItem::InitData(const std::shared_ptr<Skill>& data, const std::shared_ptr<SuperProp>& pdata) {
    propdata = pdata;
    skilldata = data;
    if (auto* sprite = gameObject().GetComponent<engine::SpriteRenderer>())
        sprite->sprite = pdata ? LoadResources::LoadSprite(*GetWorld(), "ChaoSkillIcon/" + pdata->res) : nullptr;
}

void PropItem::OnTriggerEnter(engine::TriggerArea& other) {
    // The pending check keeps a second contact from announcing the prop twice.
    if (!other.gameObject().CompareTag(Tags::Player) || gameObject().RemovalPending() || !propdata) return;
    EventManager::Fire(EventType::AddProp, propdata);
    GetWorld()->Destroy(&gameObject());
}
