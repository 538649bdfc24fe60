#include "sim/StateHash.h"

#include <cstring>

#include "battle/EnemyController.h"
#include "battle/PlayerController.h"
#include "engine/GameObject.h"
#include "engine/RectTransform.h"
#include "engine/World.h"

namespace {

// Each word stirred in with the 64-bit finisher of splitmix: every input
// bit reaches every output bit, and the order of the words counts.
struct Digest {
    uint64_t h = 0x6a09e667f3bcc908ull;
    void Add(uint64_t word) {
        uint64_t z = (h ^ word) + 0x9e3779b97f4a7c15ull;
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        h = z ^ (z >> 31);
    }
    void Add(float f) {
        uint32_t bits;
        std::memcpy(&bits, &f, sizeof bits);
        Add(static_cast<uint64_t>(bits));
    }
    void Add(double d) {
        uint64_t bits;
        std::memcpy(&bits, &d, sizeof bits);
        Add(bits);
    }
};

void AddTree(Digest& d, engine::GameObject& obj) {
    if (obj.RemovalPending()) return;
    d.Add(static_cast<uint64_t>(obj.ActiveSelf() ? 1 : 0));
    // A UI object's place is the layout's, which a window works out each
    // frame and a headless battle (or a replay) need not: only whether it
    // is shown counts.
    if (!obj.GetComponent<engine::RectTransform>()) {
        const engine::Vec3 p = obj.transform().LocalPosition();
        d.Add(p.x);
        d.Add(p.y);
        d.Add(p.z);
    }
    if (const auto* hero = obj.GetComponent<PlayerController>())
        d.Add(static_cast<uint64_t>(static_cast<uint32_t>(hero->Hp())));
    if (const auto* enemy = obj.GetComponent<EnemyController>())
        d.Add(static_cast<uint64_t>(static_cast<uint32_t>(enemy->Hp)));
    const auto& children = obj.transform().Children();
    d.Add(static_cast<uint64_t>(children.size()));
    for (engine::GameObject* child : children) AddTree(d, *child);
}

}  // namespace

uint64_t BattleStateHash(engine::World& world) {
    Digest d;
    d.Add(world.clock().gameTime);
    for (engine::GameObject* root : world.Roots())
        if (!root->Persistent()) AddTree(d, *root);
    return d.h;
}
