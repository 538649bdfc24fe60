// The browser build's window into the game for the page and its tests: the
// scene, the hero's place and the account's currencies as one JSON line,
// read by the page (Module._bw_web_state) instead of guessing from pixels;
// and where a UI object lies on the canvas, so that a test taps it as a
// player would (canvas pixels, origin bottom-left).
#include "app/WebState.h"

#include <emscripten/emscripten.h>

#include <string>

#include "battle/GameMainController.h"
#include "battle/VirtualController.h"
#include "data/GameData.h"
#include "engine/input/Input.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiSystem.h"

namespace {
// The page calls in without arguments, so the program names its world once.
engine::World* shown = nullptr;
}  // namespace

void WebStateShows(engine::World* world) { shown = world; }

extern "C" EMSCRIPTEN_KEEPALIVE const char* bw_web_state() {
    static std::string out;
    out = "{\"scene\":\"";
    engine::World* world = shown;
    if (world) out += world->ActiveSceneName();
    out += "\"";
    // The hero as the joystick steers it.
    engine::GameObject* hero = nullptr;
    for (engine::GameObject* root : world ? world->Roots() : std::vector<engine::GameObject*>{}) {
        auto* director = root->GetComponent<GameMainController>();
        VirtualController* stick = director ? director->virtualcontrl.Get() : nullptr;
        if (stick) hero = stick->Player.Get();
    }
    if (hero) {
        engine::Vec3 p = hero->transform().Position();
        out += ",\"hero\":[" + std::to_string(p.x) + "," + std::to_string(p.y) + "]";
    }
    const RoleBaseData& role = GameData::UserLoginData.role_data;
    out += ",\"uid\":" + std::to_string(GameData::UserLoginData.uid);
    out += ",\"Gold\":" + std::to_string(role.Gold) + ",\"LingShi\":" + std::to_string(role.LingShi) +
           ",\"LingHun\":" + std::to_string(role.LingHun);
    out += ",\"fight\":" + std::string(GameData::isFight ? "true" : "false");
    out +=
        ",\"level\":" + std::to_string(GameData::CurExpLv) + ",\"kills\":" + std::to_string(GameData::KillEnemyCount);
    if (world) {
        const engine::Input& input = world->input();
        out += ",\"pointer\":[" + std::to_string(input.PointerX()) + "," + std::to_string(input.PointerY()) + "," +
               (input.PointerHeld() ? "1" : "0") + "]";
    }
    out += "}";
    return out.c_str();
}

extern "C" EMSCRIPTEN_KEEPALIVE const char* bw_web_rect(const char* path) {
    static std::string out;
    engine::World* world = shown;
    engine::GameObject* o = world && path ? world->Find(path) : nullptr;
    if (!o || !o->GetComponent<engine::RectTransform>()) return "null";
    world->ui().Layout(world->Roots());
    engine::RectF r = engine::UiSystem::CanvasRectOf(*o);
    out = "{\"x\":" + std::to_string(r.x) + ",\"y\":" + std::to_string(r.y) + ",\"w\":" + std::to_string(r.w) +
          ",\"h\":" + std::to_string(r.h) + ",\"shown\":" + (o->ActiveInHierarchy() ? "true" : "false") + "}";
    return out.c_str();
}
