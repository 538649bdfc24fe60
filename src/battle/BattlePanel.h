#pragma once
#include "engine/scene/Component.h"

class PlayerController;

// The battle panel as the battle's actors see it. The panel itself (FightView)
// derives from this; the director hands it the hero of the battle when the
// scene opens, without the battle depending on the panel's code.
class BattlePanel : public engine::Component {
public:
    virtual void SetPlayer(PlayerController* player) = 0;
};
