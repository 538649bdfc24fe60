#pragma once
#include <memory>

#include "data/CommonProp.h"
#include "engine/scene/Component.h"

namespace engine {
class TriggerArea;
}

// A common prop lying on the ground (templates "ZiProp", "LanProp",
// "LveProp"). The hero's touch announces it (AddCommonProp) and removes it.
class CommonPropItem : public engine::Component {
public:
    std::shared_ptr<CommonProp> data;

    void InitData(const std::shared_ptr<CommonProp>& dt);

    void OnTriggerEnter(engine::TriggerArea& other) override;
};
