// 10,000 agents chasing one target that circles through a field of
// obstacles; one 60 Hz frame per iteration (every agent's update, its path
// searches every 0.5 s, the shared flow fields and keeping apart).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/Random.h"
#include "engine/navigation/Navigation.h"
#include "engine/scene/World.h"

namespace {

struct Target : engine::Component {
    float angle = 0;
    float radius = 30;  // of the circle it walks
    void Update() override {
        angle += 0.5f * time().DeltaTime();
        transform().SetPosition({radius * std::cos(angle), radius * std::sin(angle), 0});
    }
};

// Sets its agent's destination to the target at every path search, as the
// enemies do.
struct Chaser : engine::Component {
    engine::NavAgent* agent = nullptr;
    engine::GameObject* target = nullptr;
    void Awake() override {
        agent = gameObject().GetComponent<engine::NavAgent>();
        agent->onSearchPath.Add([this] { agent->destination = target->transform().Position(); });
    }
};

void BM_Agents(benchmark::State& state) {
    const int agents = static_cast<int>(state.range(0));
    engine::World world;
    engine::Random rng(7);
    // Obstacles: 150 blocks of 2 x 2 units scattered over the grid.
    for (int i = 0; i < 150; ++i) {
        engine::GameObject* o = world.CreateObject("rock");
        o->transform().SetPosition({rng.Range(-95.0f, 95.0f), rng.Range(-95.0f, 95.0f), 0});
        o->AddComponent<engine::NavObstacle>()->size = {2, 2};
    }
    engine::GameObject* pf = world.CreateObject("AStar");
    auto* finder = pf->AddComponent<engine::Pathfinder>();
    finder->graphs[0].width = 200;
    finder->graphs[0].depth = 200;
    finder->Scan();
    engine::GameObject* target = world.CreateObject("hero");
    target->AddComponent<Target>();
    for (int i = 0; i < agents; ++i) {
        engine::GameObject* o = world.CreateObject("enemy");
        o->transform().SetPosition({rng.Range(-90.0f, 90.0f), rng.Range(-90.0f, 90.0f), 0});
        auto* a = o->AddComponent<engine::NavAgent>();
        a->maxSpeed = 2;
        auto* c = o->AddComponent<Chaser>();
        c->target = target;
    }
    for (int i = 0; i < 30; ++i) world.Frame(1.0f / 60);
    std::uint64_t before = engine::Navigation::Of(world).FieldsBuilt();
    std::uint64_t contacts = 0;
    for (auto _ : state) {
        world.Frame(1.0f / 60);
        contacts += engine::Navigation::Of(world).LastContacts();
    }
    state.counters["fields/frame"] = benchmark::Counter(
        static_cast<double>(engine::Navigation::Of(world).FieldsBuilt() - before), benchmark::Counter::kAvgIterations);
    state.counters["contacts/frame"] =
        benchmark::Counter(static_cast<double>(contacts), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_Agents)->Arg(10000)->Unit(benchmark::kMillisecond);

// The same number packed round a target that stands still: every agent
// presses on its neighbours (the worst case of keeping apart).
void BM_Crowd(benchmark::State& state) {
    const int agents = static_cast<int>(state.range(0));
    engine::World world;
    engine::GameObject* pf = world.CreateObject("AStar");
    auto* finder = pf->AddComponent<engine::Pathfinder>();
    finder->graphs[0].width = 200;
    finder->graphs[0].depth = 200;
    finder->Scan();
    // Rings of bodies 0.7 apart round the origin, as a crowd stands.
    int placed = 0;
    for (int ring = 1; placed < agents; ++ring) {
        const float r = 0.7f * ring;
        const int around = std::max(1, static_cast<int>(2 * 3.14159265f * r / 0.7f));
        for (int k = 0; k < around && placed < agents; ++k, ++placed) {
            const float a = 6.2831853f * k / around;
            engine::GameObject* o = world.CreateObject("enemy");
            o->transform().SetPosition({r * std::cos(a), r * std::sin(a), 0});
            auto* nav = o->AddComponent<engine::NavAgent>();
            nav->maxSpeed = 2;
            nav->destination = {0, 0, 0};
        }
    }
    for (int i = 0; i < 60; ++i) world.Frame(1.0f / 60);
    std::uint64_t contacts = 0;
    for (auto _ : state) {
        world.Frame(1.0f / 60);
        contacts += engine::Navigation::Of(world).LastContacts();
    }
    state.counters["contacts/frame"] =
        benchmark::Counter(static_cast<double>(contacts), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_Crowd)->Arg(10000)->Unit(benchmark::kMillisecond);

// Keeps the crowd near the hero as the battle does: an agent that strays
// farther than 14 units is put back on a whole-numbered point near him.
struct Regroup : engine::Component {
    std::vector<engine::GameObject*> crowd;
    engine::Random rng{5};
    void Update() override {
        const engine::Vec3 hero = transform().Position();
        for (engine::GameObject* o : crowd)
            if (engine::Distance2D(o->transform().Position(), hero) > 14)
                o->transform().SetPosition({std::trunc(hero.x) + static_cast<float>(rng.Range(-5, 5)),
                                            std::trunc(hero.y) + static_cast<float>(rng.Range(-10, 10)), 0});
    }
};

// The battle's crowd: the same number dropped within 13 units of a hero who
// walks slowly round, chasing at the enemies' speeds, 50 frames a second, and
// held within 14 units of him: far more of them touch than in a crowd that
// has room to stand apart.
struct Pile {
    engine::World world;
    explicit Pile(int agents) {
        engine::GameObject* pf = world.CreateObject("AStar");
        auto* finder = pf->AddComponent<engine::Pathfinder>();
        finder->graphs[0].width = 200;
        finder->graphs[0].depth = 200;
        finder->Scan();
        engine::GameObject* target = world.CreateObject("hero");
        target->AddComponent<Target>()->radius = 2;
        auto* regroup = target->AddComponent<Regroup>();
        engine::Random rng(3);
        for (int i = 0; i < agents; ++i) {
            const float a = rng.Range(0.0f, 6.2831853f);
            const float r = 2 + 11 * std::sqrt(rng.Range(0.0f, 1.0f));
            engine::GameObject* o = world.CreateObject("enemy");
            o->transform().SetPosition({r * std::cos(a), r * std::sin(a), 0});
            auto* nav = o->AddComponent<engine::NavAgent>();
            nav->maxSpeed = rng.Range(0.85f, 1.9f);
            nav->stopDistance = 0.3f;
            o->AddComponent<Chaser>()->target = target;
            regroup->crowd.push_back(o);
        }
        for (int i = 0; i < 250; ++i) world.Frame(0.02f);
    }
};

void BM_Pile(benchmark::State& state) {
    Pile pile(static_cast<int>(state.range(0)));
    std::uint64_t contacts = 0;
    for (auto _ : state) {
        pile.world.Frame(0.02f);
        contacts += engine::Navigation::Of(pile.world).LastContacts();
    }
    state.counters["contacts/frame"] =
        benchmark::Counter(static_cast<double>(contacts), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_Pile)->Arg(10000)->Unit(benchmark::kMillisecond);

// Keeping that crowd apart alone, over and over on the same places.
void BM_PileKeepApart(benchmark::State& state) {
    Pile pile(static_cast<int>(state.range(0)));
    for (auto _ : state) engine::Navigation::Of(pile.world).KeepApart(0.02f);
    state.counters["contacts"] = static_cast<double>(engine::Navigation::Of(pile.world).LastContacts());
}
BENCHMARK(BM_PileKeepApart)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
