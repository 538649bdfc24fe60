#include "screens/Tips.h"

#include "data/LoadResources.h"
#include "engine/Fields.h"
#include "engine/Log.h"
#include "engine/Registry.h"
#include "engine/Text.h"
#include "engine/World.h"

BW_COMPONENT(Tips);

void Tips::Fields(engine::FieldVisitor& v) { v("TipText", TipText); }

void Tips::InitStr(const std::string& str) {
    if (engine::Text* text = TipText.Get()) text->text = str;
    Invoke("Remove", kLifetime, [this] { engine::Destroy(&gameObject()); }, engine::Clock::Real);
}

Tips* Tips::Show(engine::GameObject& panel, const std::string& str) {
    const engine::Template* perfab = LoadResources::LoadPerfab2("Tips");
    engine::GameObject* obj = perfab ? engine::Instantiate(perfab) : nullptr;
    Tips* tips = obj ? obj->GetComponent<Tips>() : nullptr;
    if (!tips) {
        engine::Log("Tips: no pop-up template for \"" + str + "\"");
        if (obj) engine::Destroy(obj);
        return nullptr;
    }
    obj->transform().SetParent(panel.transform().Parent(), false);
    tips->InitStr(str);
    return tips;
}
