#pragma once
#include "engine/core/Handle.h"
#include "engine/scene/Component.h"

namespace engine {
class AnimationPlayer;
}

// Removes its object once the animation playing when it starts has played once.
class DestorySelf : public engine::Component {
public:
    engine::Handle<engine::AnimationPlayer> anim;

    void Start() override;
};
