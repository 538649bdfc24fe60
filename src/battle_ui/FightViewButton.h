#pragma once
#include <string>
#include <vector>

#include "engine/core/Handle.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"

class FightView;

// Binds the button on its object to the battle panel it sits in, as set in
// the panel's file: a click plays the click sound, hides the objects of
// `hide` and runs the panel's handlers named in `handlers`, in order
// ("BtnZhuangBeiClick", "BeiBaoClose", ...). With `advert` set to a
// placement of GameData ("Rebirth", "AddLingShi", "AllSkillIn",
// "FreshSkill") and an advert player installed, the click first plays a
// rewarded video and goes on only when it was watched to the end.
//
// Fields: "handlers", "hide", "advert", "clickSound".
class FightViewButton : public engine::Component {
public:
    std::vector<std::string> handlers;
    std::vector<engine::Handle<engine::GameObject>> hide;
    std::string advert;
    bool clickSound = true;

    // What a tap does (the button's listener).
    void Press();
    // Whether a video is playing for this button now.
    bool WaitingForAdvert() const { return waiting_; }

    void Awake() override;
    void Fields(engine::FieldVisitor& v) override;

private:
    void Run();
    FightView* View();

    engine::Handle<FightView> view_;
    bool waiting_ = false;
};
