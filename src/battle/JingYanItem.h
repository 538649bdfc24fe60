#pragma once
#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Handle.h"

namespace engine {
class TriggerArea;
}

// An experience gem (template "JingYan", tag "JingYan"). It slides into the
// hero's feet once the hero is within 1 unit; the hero collects it on contact.
class JingYanItem : public engine::Component {
public:
    bool isMove = false;
    engine::Handle<engine::GameObject> player;

    void Start() override;
    void Update() override;
    void OnTriggerEnter(engine::TriggerArea& other) override;
    void Fields(engine::FieldVisitor& v) override;
};
