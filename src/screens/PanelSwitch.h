#pragma once
// A button that opens or closes panels: a tap hides the objects of `hide`,
// then shows those of `show`, with the click sound. The main screen's panel
// buttons and every panel's way back are these.
#include <vector>

#include "engine/core/Handle.h"
#include "engine/scene/Component.h"

namespace engine {
class GameObject;
}

class PanelSwitch : public engine::Component {
public:
    std::vector<engine::Handle<engine::GameObject>> show;
    std::vector<engine::Handle<engine::GameObject>> hide;

    void Fields(engine::FieldVisitor& v) override;
    // Binds the Button on this object.
    void Awake() override;
    void Switch();
};
