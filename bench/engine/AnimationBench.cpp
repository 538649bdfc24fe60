// Animation players in a crowd, one 50 Hz frame per iteration:
//   Walk/N      N creatures walking on the spot: a looping walk of four
//               pictures that also hides their two effect children at each
//               lap's start (the enemies' walk)
//   Numbers/N   N damage numbers rising and fading over one second, on a
//               loop so that they are always mid-way
#include <benchmark/benchmark.h>

#include <string>

#include "engine/core/Random.h"
#include "engine/draw/AnimationPlayer.h"
#include "engine/draw/SpriteRenderer.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture.h"
#include "engine/scene/World.h"

namespace {

void BM_Walk(benchmark::State& state) {
    engine::World world;
    engine::Random rng(3);
    std::vector<std::unique_ptr<engine::Sprite>> pictures;
    for (int i = 0; i < 4; ++i)
        pictures.push_back(std::make_unique<engine::Sprite>(engine::Texture::Solid(4, 4, engine::Color32::White())));
    engine::AnimationState move;
    move.name = "Move";
    move.length = 0.5f;
    move.loop = true;
    for (int i = 0; i < 4; ++i) move.frames.push_back({i * 0.125f, pictures[static_cast<size_t>(i)].get()});
    move.active = {{0, "BingDongFx", false}, {0, "ZhongDuFx", false}};
    engine::AnimationState hurt;
    hurt.name = "Hurt";
    hurt.length = 0.08f;
    hurt.next = "Move";
    hurt.frames = {{0, pictures[0].get()}};
    hurt.active = move.active;
    for (int64_t i = 0; i < state.range(0); ++i) {
        engine::GameObject* o = world.CreateObject("enemy");
        o->transform().SetPosition({rng.Range(-20.0f, 20.0f), rng.Range(-20.0f, 20.0f), 0});
        o->AddComponent<engine::SpriteRenderer>();
        for (const char* fx : {"BingDongFx", "ZhongDuFx"}) {
            engine::GameObject* c = world.CreateObject(fx, o);
            c->AddComponent<engine::SpriteRenderer>();
            c->SetActive(false);
        }
        auto* anim = o->AddComponent<engine::AnimationPlayer>();
        anim->states = {move, hurt};
        anim->Play("Move");
        anim->Advance(rng.Range(0.0f, 0.5f));  // out of step with each other
    }
    for (int i = 0; i < 50; ++i) world.Frame(0.02f);
    for (auto _ : state) world.Frame(0.02f);
}
BENCHMARK(BM_Walk)->Name("Walk")->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_Numbers(benchmark::State& state) {
    engine::World world;
    engine::Random rng(4);
    engine::AnimationState rise;
    rise.name = "Float";
    rise.length = 1;
    rise.loop = true;
    rise.offset = {{0, {0, 0}}, {1, {0, 0.6f}}};
    rise.color = {{0, {1, 1, 1, 1}}, {0.4f, {1, 1, 1, 1}}, {1, {1, 1, 1, 0}}};
    for (int64_t i = 0; i < state.range(0); ++i) {
        engine::GameObject* o = world.CreateObject("HurtText");
        o->transform().SetPosition({rng.Range(-20.0f, 20.0f), rng.Range(-20.0f, 20.0f), 0});
        o->AddComponent<engine::SpriteRenderer>();
        auto* anim = o->AddComponent<engine::AnimationPlayer>();
        anim->states = {rise};
        anim->Play("Float");
        anim->Advance(rng.Range(0.0f, 1.0f));
    }
    for (int i = 0; i < 50; ++i) world.Frame(0.02f);
    for (auto _ : state) world.Frame(0.02f);
}
BENCHMARK(BM_Numbers)->Name("Numbers")->Arg(10000)->Arg(80000)->Unit(benchmark::kMillisecond);

}  // namespace
