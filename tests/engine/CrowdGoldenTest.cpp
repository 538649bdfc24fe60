// One fixed crowd scene, run for a fixed number of frames, ends in one known
// state in every build: with the processor's vector instructions or without
// (BW_SCALAR_LANES), with any compiler. A change that moves an agent by one
// bit changes the hash; if that change is meant, the new hash goes here with
// a word on why.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/core/Random.h"
#include "engine/navigation/Navigation.h"
#include "engine/scene/World.h"

using namespace engine;

namespace {

// The target walks a square, so that no library's sine takes part.
struct SquareWalker : Component {
    float t = 0;
    void Update() override {
        t += time().DeltaTime();
        const float side = 8, edge = static_cast<float>(static_cast<int>(t / 4) % 4),
                    along = (t - 4 * static_cast<int>(t / 4)) / 4 * side;
        const Vec2 corners[4] = {{-4, -4}, {4, -4}, {4, 4}, {-4, 4}};
        const Vec2 dirs[4] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
        const Vec2 p = corners[static_cast<int>(edge)] + dirs[static_cast<int>(edge)] * along;
        transform().SetPosition({p.x, p.y, 0});
    }
};

struct Chase : Component {
    NavAgent* agent = nullptr;
    GameObject* target = nullptr;
    void Awake() override {
        agent = gameObject().GetComponent<NavAgent>();
        agent->onSearchPath.Add([this] { agent->destination = target->transform().Position(); });
    }
};

std::uint64_t Fnv(std::uint64_t h, const void* data, size_t n) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
    return h;
}

// 800 chasers of mixed sizes and speeds, some that may not move, two
// bosses, and blocks on the ground, for 600 frames at 60 Hz.
std::uint64_t CrowdHash() {
    World world;
    Random rng(2024);
    for (int i = 0; i < 12; ++i) {
        GameObject* o = world.CreateObject("rock");
        o->transform().SetPosition({rng.Range(-20.0f, 20.0f), rng.Range(-20.0f, 20.0f), 0});
        o->AddComponent<NavObstacle>()->size = {2, 2};
    }
    GameObject* grid = world.CreateObject("AStar");
    auto* finder = grid->AddComponent<Pathfinder>();
    finder->graphs[0].width = 80;
    finder->graphs[0].depth = 80;
    finder->Scan();
    GameObject* hero = world.CreateObject("hero");
    hero->AddComponent<SquareWalker>();
    std::vector<GameObject*> crowd;
    for (int i = 0; i < 802; ++i) {
        GameObject* o = world.CreateObject("enemy");
        o->transform().SetPosition({rng.Range(-30.0f, 30.0f), rng.Range(-30.0f, 30.0f), 0});
        auto* a = o->AddComponent<NavAgent>();
        a->maxSpeed = rng.Range(0.8f, 2.2f);
        a->radius = i < 2 ? 1.4f : rng.Range(0.25f, 0.45f);  // the first two are bosses
        a->canMove = i % 97 != 5;
        o->AddComponent<Chase>()->target = hero;
        crowd.push_back(o);
    }
    for (int f = 0; f < 600; ++f) world.Frame(1.0f / 60);
    std::uint64_t h = 1469598103934665603ull;
    for (GameObject* o : crowd) {
        const Vec3 p = o->transform().Position();
        h = Fnv(h, &p.x, sizeof p.x);
        h = Fnv(h, &p.y, sizeof p.y);
    }
    return h;
}

TEST(CrowdGolden, AFixedCrowdEndsInTheSameStateInEveryBuild) {
    const std::uint64_t hash = CrowdHash();
    EXPECT_EQ(hash, 0xb8f779105b6f00b1ull) << std::hex << "the crowd ended in state 0x" << hash;
}

}  // namespace
