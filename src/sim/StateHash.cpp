/*
 * Folds the battle clocks and a filtered walk of the scene tree into one running 64-bit value.
 * BattleStateHash looks up the joystick's background object, then hands the roots it keeps to
 * AddTree, which feeds the same Digest with a parent before its children. Each word is mixed with
 * the value so far, so adding or moving an Add call gives hashes that can't be compared with
 * earlier ones.
 */
#include "sim/StateHash.h"

#include <cstring>
#include <string_view>

#include "battle/EnemyController.h"
#include "battle/GameMainController.h"
#include "battle/PlayerController.h"
#include "battle/VirtualController.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiCanvas.h"
#include "sim/AutoplayBot.h"
#include "sim/IdlePlayer.h"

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
    // The length goes in first, so "ab" then "c" and "a" then "bc" give different word sequences.
    void Add(std::string_view text) {
        Add(static_cast<uint64_t>(text.size()));
        for (unsigned char c : text) Add(static_cast<uint64_t>(c));
    }
};

// An early return drops the object's whole subtree, not just the object.
void AddTree(Digest& d, const engine::GameObject& obj, const engine::GameObject* ring) {
    if (obj.RemovalPending() || &obj == ring) return;
    if (obj.GetComponent<engine::RectTransform>() || obj.GetComponent<engine::UiCanvas>()) return;
    d.Add(obj.Name());
    d.Add(static_cast<uint64_t>(obj.ActiveSelf() ? 1 : 0));
    const engine::Vec3 p = obj.transform().LocalPosition();
    d.Add(p.x);
    d.Add(p.y);
    d.Add(p.z);
    // The step through uint32_t keeps the upper half of the word zero: an integer -1 goes in as
    // 0xffffffff.
    if (const auto* hero = obj.GetComponent<PlayerController>())
        d.Add(static_cast<uint64_t>(static_cast<uint32_t>(hero->Hp())));
    if (const auto* enemy = obj.GetComponent<EnemyController>())
        d.Add(static_cast<uint64_t>(static_cast<uint32_t>(enemy->Hp)));
    for (const engine::GameObject* child : obj.transform().Children()) AddTree(d, *child, ring);
}

}  // namespace

uint64_t BattleStateHash(engine::World& world) {
    Digest d;
    d.Add(world.clock().gameTime);
    d.Add(world.clock().fixedTime);
    // A pass of its own, since the ring must be known before the first tree is hashed. It stays
    // null without a director, and then matches no object.
    const engine::GameObject* ring = nullptr;
    for (const engine::GameObject* root : world.Roots())
        if (const auto* director = root->GetComponent<GameMainController>())
            if (director->virtualcontrl && director->virtualcontrl->background)
                ring = &director->virtualcontrl->background->gameObject();
    for (const engine::GameObject* root : world.Roots()) {
        if (root->Persistent() || root->GetComponent<AutoplayBot>() || root->GetComponent<IdlePlayer>()) continue;
        AddTree(d, *root, ring);
    }
    return d.h;
}
