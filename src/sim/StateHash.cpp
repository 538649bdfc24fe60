#include "sim/StateHash.h"

#include <cstring>
#include <string>

#include "battle/EnemyController.h"
#include "battle/GameMainController.h"
#include "battle/PlayerController.h"
#include "battle/VirtualController.h"
#include "engine/GameObject.h"
#include "engine/RectTransform.h"
#include "engine/UiCanvas.h"
#include "engine/Transform.h"
#include "engine/World.h"
#include "sim/AutoplayBot.h"
#include "sim/IdlePlayer.h"

namespace {

struct Fnv {
    uint64_t h = 1469598103934665603ull;
    void Bytes(const void* p, size_t n) {
        const auto* b = static_cast<const unsigned char*>(p);
        for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
    }
    template <class T>
    void Value(T v) {
        Bytes(&v, sizeof v);
    }
};

void Walk(Fnv& f, const engine::GameObject& obj, const engine::GameObject* ring) {
    // The joystick's ring and knob show where the finger is, not the battle:
    // a replay steers by the recorded direction and never moves them. The
    // screen's widgets are laid out only where a screen is, and after the
    // win they show the server's answer: neither is the battle's state.
    if (&obj == ring || obj.GetComponent<engine::RectTransform>() || obj.GetComponent<engine::UiCanvas>()) return;
    f.Bytes(obj.Name().data(), obj.Name().size());
    f.Value<uint8_t>(obj.ActiveSelf() ? 1 : 0);
    const engine::Vec3 p = obj.transform().LocalPosition();
    f.Value(p.x);
    f.Value(p.y);
    f.Value(p.z);
    if (const auto* hero = obj.GetComponent<PlayerController>()) f.Value<int32_t>(hero->Hp());
    if (const auto* enemy = obj.GetComponent<EnemyController>()) f.Value<int32_t>(enemy->Hp);
    for (const engine::GameObject* child : obj.transform().Children()) Walk(f, *child, ring);
}

}  // namespace

uint64_t BattleStateHash(engine::World& world) {
    Fnv f;
    f.Value(world.clock().gameTime);
    f.Value(world.clock().fixedTime);
    const engine::GameObject* ring = nullptr;
    for (const engine::GameObject* root : world.Roots())
        if (const auto* d = root->GetComponent<GameMainController>())
            if (d->virtualcontrl && d->virtualcontrl->background) ring = &d->virtualcontrl->background->gameObject();
    for (const engine::GameObject* root : world.Roots()) {
        // The kept objects (the server link, the music) and whoever plays
        // (the bot) are not the battle's.
        if (root->Persistent() || root->GetComponent<AutoplayBot>() || root->GetComponent<IdlePlayer>()) continue;
        Walk(f, *root, ring);
    }
    return f.h;
}

