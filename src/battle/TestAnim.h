#pragma once
#include "engine/core/Handle.h"
#include "engine/scene/Component.h"

namespace engine {
class AnimationPlayer;
}

// Plays the state "Hurt" on its animation player when it starts.
class TestAnim : public engine::Component {
public:
    engine::Handle<engine::AnimationPlayer> anim;  // set in the scene

    void Start() override;
    void Fields(engine::FieldVisitor& v) override;
};
