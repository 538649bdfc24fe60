#pragma once
#include "engine/scene/Component.h"

// Offers the removal of its object to an animation event: an animation
// player on the same object whose state fires the event "DestorySelf"
// removes the object.
class ItemAnimDestory : public engine::Component {
public:
    void DestorySelf();

    void Start() override;
    void OnDestroy() override;

private:
    int listener_ = 0;
};
