#pragma once
#include <memory>

#include "data/Skill.h"
#include "data/SuperProp.h"
#include "engine/scene/Component.h"

namespace engine {
class TriggerArea;
}

// A super prop lying on the ground (template "propitem"), dropped by a boss
// for a fully upgraded skill. The hero's touch announces it (AddProp) and
// removes it.
class PropItem : public engine::Component {
public:
    std::shared_ptr<SuperProp> propdata;
    std::shared_ptr<Skill> skilldata;  // the skill it belongs to

    void InitData(const std::shared_ptr<Skill>& data, const std::shared_ptr<SuperProp>& pdata);

    void OnTriggerEnter(engine::TriggerArea& other) override;
};
