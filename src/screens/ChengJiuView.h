#pragma once
// The achievements screen: for every achievement type its current step,
// with the step's title, a progress bar and either a not-finished badge or
// a claim button. Claiming gives 20 spirit stones and moves the type on; the
// game server keeps the counters and the steps and pays the claim.
#include <memory>
#include <string>

#include "data/ChengJiu.h"
#include "engine/core/Handle.h"
#include "engine/scene/Component.h"

namespace engine {
class GameObject;
}
class EnterGameView;

class ChengJiuView : public engine::Component {
public:
    static constexpr int32_t kReward = 20;  // spirit stones per claimed step (the server's setting)
    static constexpr const char* kNotClaimed = "领取失败，请稍后再试";

    engine::Handle<engine::GameObject> Content;   // the list's container
    engine::Handle<engine::GameObject> Item;      // one entry, copied per step
    engine::Handle<EnterGameView> entergameview;  // its spirit stones follow a claim

    void Fields(engine::FieldVisitor& v) override;
    void OnEnable() override;

    void UpdateUI();
    // The claim button of type `type`'s entry.
    void Claim(int32_t type);

    static std::shared_ptr<ChengJiu> GetChengJiuFromLv(int32_t type, int32_t Lv);
    // The counter a counted type (1, 4, 5, 6, 7) reads; false for any other type.
    static bool ProgressOf(int32_t type, int32_t* value);

private:
    bool claiming_ = false;
};
