#pragma once
#include "engine/core/Handle.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"

// An experience gem (template "JingYan", tag "JingYan"). It slides into the
// hero's feet once the hero is within 1 unit; the hero collects it on contact.
class JingYanItem : public engine::Component {
public:
    bool isMove = false;
    engine::Handle<engine::GameObject> player;

    void Start() override;
    void Update() override;
    void Fields(engine::FieldVisitor& v) override;
};
