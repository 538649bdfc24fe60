#pragma once
#include "engine/Component.h"
#include "engine/Math.h"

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
