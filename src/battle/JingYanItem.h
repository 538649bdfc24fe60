#pragma once
#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Handle.h"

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
