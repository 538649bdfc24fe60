/*
 * Connects the Button on the same object to Switch, which works through two lists of objects and
 * skips empty handles.
 */
#include "screens/PanelSwitch.h"

#include "data/MusicController.h"
#include "engine/scene/Fields.h"
#include "engine/scene/Registry.h"
#include "engine/ui/Button.h"

BW_COMPONENT(PanelSwitch);

void PanelSwitch::Fields(engine::FieldVisitor& v) {
    v("show", show);
    v("hide", hide);
}

void PanelSwitch::Awake() {
    if (engine::Button* button = gameObject().GetComponent<engine::Button>()) button->onClick.Add([this] { Switch(); });
}

void PanelSwitch::Switch() {
    if (MusicController::instance) MusicController::instance->PlayAudioSources(YinXiao::DianJi);
    // Hiding runs first, so an object in both lists ends up shown.
    for (const auto& o : hide)
        if (o) o->SetActive(false);
    for (const auto& o : show)
        if (o) o->SetActive(true);
}
