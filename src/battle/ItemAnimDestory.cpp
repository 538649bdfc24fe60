/*
 * Start subscribes to the animation player on its own object and OnDestroy withdraws that
 * subscription, because the callback captures this and must not outlive the component.
 */
#include "battle/ItemAnimDestory.h"

#include "engine/draw/AnimationPlayer.h"
#include "engine/scene/Registry.h"
#include "engine/scene/World.h"

BW_COMPONENT(ItemAnimDestory);

void ItemAnimDestory::DestorySelf() { GetWorld()->Destroy(&gameObject()); }

void ItemAnimDestory::Start() {
    // The animation's event "DestorySelf" calls the removal.
    if (auto* anim = gameObject().GetComponent<engine::AnimationPlayer>())
        listener_ = anim->onEvent.Add([this](const std::string& name) {
            if (name == "DestorySelf") DestorySelf();
        });
}

void ItemAnimDestory::OnDestroy() {
    // A listener_ of 0 means Start found no player to subscribe to.
    if (auto* anim = gameObject().GetComponent<engine::AnimationPlayer>(); anim && listener_)
        anim->onEvent.Remove(listener_);
    listener_ = 0;
}
