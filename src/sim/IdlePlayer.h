#pragma once
#include "engine/core/Handle.h"
#include "engine/scene/Component.h"

class FightView;

// A player who never touches the joystick and does not think about the
// panels: the first card of every level-up choice, every prop equipped
// when there is room (left otherwise), the backpack closed. It never
// watches an advert, so it neither takes all three cards nor revives.
// With it the simulator measures what standing still is worth.
class IdlePlayer : public engine::Component {
public:
    void Update() override;

private:
    bool FindView();
    void AnswerLevelUp();
    void AnswerProp();
    void AnswerBackpack();

    engine::Handle<FightView> view_;
    const void* panel_ = nullptr;  // the panel answered last frame
    int framesOnPanel_ = 0;
};
