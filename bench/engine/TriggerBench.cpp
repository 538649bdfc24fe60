// 10,000 sensor circles of radius 0.5 in a 200 x 200 area, half of them
// moving and bouncing off the edges; one physics step each iteration. The
// same scene in our engine (one frame = one 0.02 s physics step, with every
// hook dispatched) and in Box2D (one world step with sensor fixtures).
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/core/Random.h"
#include "engine/physics/Physics.h"
#include "engine/scene/World.h"

#ifdef BW_HAVE_BOX2D
#include <box2d/box2d.h>
#endif

namespace {

// Times one step of the same moving circles in two physics worlds. Scene supplies the starting
// places and velocities; on our side each becomes an object with a trigger and a Counter, plus a
// Mover if it moves, and in Box2D a body with a sensor fixture, whose contacts Listener counts.
// Both sides run 20 untimed steps and then zero their counts, so the overlaps present at the start
// do not pass for new ones. The Box2D half is built only when BW_HAVE_BOX2D is defined.
constexpr int kCount = 10000;
constexpr float kSide = 200;
constexpr float kRadius = 0.5f;
constexpr float kStep = 0.02f;

struct Start {
    float x, y, vx, vy;
    bool moving;
};

// The fixed seed gives both benchmarks identical circles. Standing circles draw no velocity, so
// changing which ones move also shifts the random numbers of all that follow.
std::vector<Start> Scene() {
    engine::Random rng(42);
    std::vector<Start> s(kCount);
    for (int i = 0; i < kCount; ++i) {
        s[i].x = rng.Range(0.0f, kSide);
        s[i].y = rng.Range(0.0f, kSide);
        s[i].moving = i % 2 == 0;
        s[i].vx = s[i].moving ? rng.Range(-3.0f, 3.0f) : 0;
        s[i].vy = s[i].moving ? rng.Range(-3.0f, 3.0f) : 0;
    }
    return s;
}

// Folds an overshoot back inside and reverses the speed: p = 200.04 with v = 3 becomes 199.96 with
// v = -3. One fold is enough, as a step covers at most 0.06.
inline void Bounce(float& p, float& v) {
    if (p < 0) {
        p = -p;
        v = -v;
    }
    if (p > kSide) {
        p = 2 * kSide - p;
        v = -v;
    }
}

struct Counter : engine::Component {
    // Static, so all the circles add to one total; it must be zeroed before a measured run.
    static inline long enters = 0, exits = 0, stays = 0;
    void OnTriggerEnter(engine::TriggerArea&) override { ++enters; }
    void OnTriggerStay(engine::TriggerArea&) override { ++stays; }
    void OnTriggerExit(engine::TriggerArea&) override { ++exits; }
};

struct Mover : engine::Component {
    float vx = 0, vy = 0;
    void FixedUpdate() override {
        engine::Vec3 p = transform().LocalPosition();
        p.x += vx * kStep;
        p.y += vy * kStep;
        Bounce(p.x, vx);
        Bounce(p.y, vy);
        transform().SetLocalPosition(p);
    }
};

void BM_Triggers_ours(benchmark::State& state) {
    engine::World world;
    for (const Start& s : Scene()) {
        engine::GameObject* o = world.CreateObject("c");
        o->transform().SetLocalPosition({s.x, s.y, 0});
        o->AddComponent<engine::CircleTrigger>()->radius = kRadius;
        o->AddComponent<Counter>();
        if (s.moving) {
            auto* m = o->AddComponent<Mover>();
            m->vx = s.vx;
            m->vy = s.vy;
        }
    }
    for (int i = 0; i < 20; ++i) world.Frame(kStep);  // settle
    Counter::enters = Counter::exits = Counter::stays = 0;
    for (auto _ : state) world.Frame(kStep);
    state.counters["contacts"] = static_cast<double>(engine::Physics::Of(world).ContactCount());
    // Halved because a new overlap calls the hook on both circles, while Box2D's BeginContact
    // comes once per pair.
    state.counters["enters/step"] =
        benchmark::Counter(static_cast<double>(Counter::enters) / 2, benchmark::Counter::kAvgIterations);
}
// The reporter in BenchMain.cpp finds the pair by swapping "/ours" for "/box2d", so the two names
// must otherwise match.
BENCHMARK(BM_Triggers_ours)->Name("Triggers/ours")->Unit(benchmark::kMillisecond);

#ifdef BW_HAVE_BOX2D
class Listener : public b2ContactListener {
public:
    long begins = 0, ends = 0;
    void BeginContact(b2Contact*) override { ++begins; }
    void EndContact(b2Contact*) override { ++ends; }
};

void BM_Triggers_box2d(benchmark::State& state) {
    b2World world(b2Vec2(0, 0));
    Listener listener;
    world.SetContactListener(&listener);
    std::vector<b2Body*> movers;
    b2CircleShape circle;
    circle.m_radius = kRadius;
    for (const Start& s : Scene()) {
        b2BodyDef def;
        def.type = s.moving ? b2_dynamicBody : b2_staticBody;
        def.position.Set(s.x, s.y);
        def.linearVelocity.Set(s.vx, s.vy);
        b2Body* body = world.CreateBody(&def);
        b2FixtureDef fd;
        // CreateFixture clones the shape, so one circle can serve every body.
        fd.shape = &circle;
        fd.isSensor = true;
        fd.density = 1;
        body->CreateFixture(&fd);
        if (s.moving) movers.push_back(body);
    }
    auto step = [&] {
        world.Step(kStep, 8, 3);
        // Only the velocity is turned here; the next step brings the body back in.
        for (b2Body* b : movers) {
            b2Vec2 p = b->GetPosition(), v = b->GetLinearVelocity();
            bool flip = false;
            if (p.x < 0 || p.x > kSide) {
                v.x = -v.x;
                flip = true;
            }
            if (p.y < 0 || p.y > kSide) {
                v.y = -v.y;
                flip = true;
            }
            if (flip) b->SetLinearVelocity(v);
        }
    };
    for (int i = 0; i < 20; ++i) step();
    listener.begins = listener.ends = 0;
    for (auto _ : state) step();
    state.counters["contacts"] = static_cast<double>(world.GetContactCount());
    state.counters["enters/step"] =
        benchmark::Counter(static_cast<double>(listener.begins), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_Triggers_box2d)->Name("Triggers/box2d")->Unit(benchmark::kMillisecond);
#endif

}  // namespace
