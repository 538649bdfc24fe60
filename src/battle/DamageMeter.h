#pragma once
#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/core/Handle.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"

class EnemyController;
namespace engine {
class TriggerArea;
}

// The damage a battle's enemies took, by what dealt it: the hero's blade
// and the ten skills (in the order of the skill ids).
struct DamageBook {
    static constexpr size_t kSources = 11;
    static constexpr size_t kBlade = 0;  // sources 1 .. 10 are the skills by id
    std::array<int64_t, kSources> damage{};

    // "Dao" for the blade, the skill's release name for a skill ("YuJianShu", ...).
    static std::string_view SourceName(size_t source);
    // The source behind the tag of an object that touched an enemy, or -1.
    static int SourceOfTag(std::string_view tag);
    void Add(int source, int64_t amount);
    int64_t Total() const;
};

// Watches one enemy's hit points and books every loss on its source. A hit
// by contact is booked on the tag of the object that touched the enemy (the
// enemy's own handler has run by then, as this component comes after it);
// what the enemy loses outside contacts is a poison tick (its poison counter
// moves) or a thunder strike (a direct call from the thunder effect).
class DamageMeter : public engine::Component {
public:
    engine::Handle<EnemyController> enemy;
    DamageBook* book = nullptr;

    // Starts watching `e` (already given its values) for `into`.
    void Watch(EnemyController* e, DamageBook* into);

    void OnTriggerEnter(engine::TriggerArea& other) override;
    void LateUpdate() override;

private:
    void Book(int source);
    int32_t lastHp_ = 0;
    int32_t lastTicks_ = 0;  // poison ticks dealt so far
    int32_t lastPoisonLeft_ = 0;
    bool lastDead_ = false;
};

// Gives every enemy of the director's list that has no meter yet one booking
// into `book`. New enemies join the end of the list and pruning keeps the
// order, so only the tail after the last metered one is looked at.
void WatchNewEnemies(const std::vector<engine::Handle<engine::GameObject>>& all, DamageBook& book);
