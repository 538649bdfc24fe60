/*
 * Puts a short message over a panel and takes it away again. Show builds the pop-up from its
 * template, finds a free place among its siblings and hands the text to InitStr, which starts the
 * timer. Update ends the message early when its panel closes.
 */
#include "screens/Tips.h"

#include <vector>

#include "data/LoadResources.h"
#include "engine/core/Log.h"
#include "engine/scene/Fields.h"
#include "engine/scene/Registry.h"
#include "engine/scene/Transform.h"
#include "engine/scene/World.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

BW_COMPONENT(Tips);

void Tips::Fields(engine::FieldVisitor& v) { v("TipText", TipText); }

void Tips::InitStr(const std::string& str) {
    if (engine::Text* text = TipText.Get()) text->text = str;
    Invoke(
        "Remove", kLifetime, [this] { GetWorld()->Destroy(&gameObject()); }, engine::Clock::Real);
}

Tips* Tips::Show(engine::GameObject& panel, const std::string& str) {
    engine::World& world = *panel.GetWorld();
    const engine::Template* perfab = LoadResources::LoadPerfab2(world, "Tips");
    engine::GameObject* obj = perfab ? world.Instantiate(perfab) : nullptr;
    Tips* tips = obj ? obj->GetComponent<Tips>() : nullptr;
    if (!tips) {
        engine::Log("Tips: no pop-up template for \"" + str + "\"");
        // The template was copied but has no Tips component, so the copy must not stay behind.
        if (obj) world.Destroy(obj);
        return nullptr;
    }
    engine::GameObject* parent = panel.transform().Parent();
    // The first place no living message under the same parent holds.
    std::vector<bool> taken;
    if (parent) {
        for (engine::GameObject* sibling : parent->transform().Children()) {
            engine::GameObject& o = *sibling;
            // A message on its way out can still be among the children, but its place is already
            // free.
            if (o.RemovalPending() || !o.ActiveSelf()) continue;
            if (Tips* other = o.GetComponent<Tips>()) {
                // With places 0 and 2 in use the list is true, false, true, and the new message
                // gets place 1.
                if (other->slot_ >= static_cast<int>(taken.size())) taken.resize(other->slot_ + 1, false);
                taken[other->slot_] = true;
            }
        }
    }
    int slot = 0;
    while (slot < static_cast<int>(taken.size()) && taken[slot]) ++slot;
    // Attached only after the search, so the new message doesn't count itself.
    obj->transform().SetParent(parent, false);
    tips->slot_ = slot;
    tips->panel_ = engine::Handle<engine::GameObject>(&panel);
    if (auto* rect = obj->GetComponent<engine::RectTransform>())
        rect->anchoredPosition.y -= slot * (rect->sizeDelta.y + kGap);
    tips->InitStr(str);
    return tips;
}

void Tips::Update() {
    // The panel that raised it has closed (or gone): the message goes with it.
    if (!panel_ || !panel_->ActiveInHierarchy()) GetWorld()->Destroy(&gameObject());
}
