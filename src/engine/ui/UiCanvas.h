#pragma once
#include "engine/scene/Component.h"

namespace engine {

// The root of a UI tree: its children are laid out on the 720x1280 canvas
// (origin bottom-left) and drawn over the world. Several canvases draw in
// the order of "sortOrder" (higher on top, and first to get the pointer).
//
// Fields: "sortOrder".
class UiCanvas : public Component {
public:
    int sortOrder = 0;
    void Fields(FieldVisitor& v) override;
};

}  // namespace engine
