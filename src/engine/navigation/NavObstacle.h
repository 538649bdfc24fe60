#pragma once
#include "engine/core/Math.h"
#include "engine/scene/Component.h"

namespace engine {

// A box of blocked ground for the grid graphs (taken into account at a scan).
class NavObstacle : public Component {
public:
    Vec2 size{1, 1};
    Vec2 offset;
    void Fields(FieldVisitor& v) override;

protected:
    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace engine
