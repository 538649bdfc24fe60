// The frame's drawing at the battle's heaviest: 2,000 sprites (enemies,
// gems, effects, most of them on screen) and 200 widgets (panel, icons,
// bars, texts, buttons). Building the draw list (walking the world, laying
// the UI out, culling, ordering, batching) is one benchmark; drawing it with
// the headless software renderer is another.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "engine/core/Random.h"
#include "engine/draw/Camera.h"
#include "engine/draw/DrawListBuilder.h"
#include "engine/draw/SpriteRenderer.h"
#include "engine/platform/Context.h"
#include "engine/platform/HeadlessBackend.h"
#include "engine/render/Font.h"
#include "engine/render/Renderer.h"
#include "engine/render/Sprite.h"
#include "engine/scene/Transform.h"
#include "engine/scene/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiCanvas.h"
#include "engine/ui/UiSystem.h"

using namespace engine;

namespace {

struct Battle {
    std::vector<std::unique_ptr<Sprite>> pictures;
    std::unique_ptr<Font> font = Font::Open(Font::kDefaultPath, nullptr);
    Context context;
    World& world = context.world();
    UiSystem& ui = context.ui();

    Battle(int sprites, int widgets) {
        context.SetFont(font.get());
        Random rng(7);
        for (int i = 0; i < 12; ++i)
            pictures.push_back(std::make_unique<Sprite>(
                Texture::Solid(48 + 8 * i, 48 + 8 * i, Color32{static_cast<std::uint8_t>(40 + 15 * i), 120, 90, 255})));
        GameObject* hero = world.CreateObject("Player");
        auto* cam = world.CreateObject("Main Camera")->AddComponent<Camera>();
        cam->target = hero;
        // Enemies and effects in a ring a little larger than the view, so some are culled.
        GameObject* enemies = world.CreateObject("Enemies");
        for (int i = 0; i < sprites; ++i) {
            GameObject* e = world.CreateObject("Enemy", enemies);
            e->transform().SetPosition({rng.Range(-8.0f, 8.0f), rng.Range(-13.0f, 13.0f), 0});
            // Enemies, gems and the hero stand upright; one in ten (blade arcs, darts) is turned.
            if (i % 10 == 0) e->transform().SetLocalRotation(rng.Range(0.0f, 360.0f));
            auto* sr = e->AddComponent<SpriteRenderer>();
            sr->sprite = pictures[static_cast<std::size_t>(rng.Range(0, 12))].get();
            sr->order = rng.Range(0, 4);
            sr->flipX = rng.Range(0, 2) == 1;
        }
        // The battle panel: a bar, a clock, a row of skill icons with levels,
        // a backpack grid and buttons.
        GameObject* canvas = world.CreateObject("Canvas");
        canvas->AddComponent<UiCanvas>();
        auto rect = [&](const char* name, GameObject* parent, Vec2 pos, Vec2 size) {
            GameObject* o = world.CreateObject(name, parent);
            auto* rt = o->AddComponent<RectTransform>();
            rt->anchoredPosition = pos;
            rt->sizeDelta = size;
            return o;
        };
        rect("JyJinDu", canvas, {0, 600}, {672, 20})->AddComponent<Image>()->fillMethod = ImageFill::Horizontal;
        GameObject* row = rect("SkillLayout", canvas, {0, 500}, {672, 400});
        auto* grid = row->AddComponent<LayoutGroup>();
        grid->kind = LayoutKind::Grid;
        grid->cellSize = {64, 64};
        grid->spacing = 4;
        int made = 1;
        while (made + 3 <= widgets) {
            GameObject* icon = rect("SkillItem", row, {0, 0}, {64, 64});
            icon->AddComponent<Image>()->sprite = pictures[static_cast<std::size_t>(made % 12)].get();
            GameObject* lv = rect("Text", icon, {20, -20}, {30, 30});
            lv->AddComponent<Text>()->text = std::to_string(made % 11 + 1);
            GameObject* btn = rect("Button", icon, {0, 0}, {64, 64});
            btn->AddComponent<Button>();
            made += 3;
        }
        while (made++ < widgets) rect("Image", canvas, {0, -500}, {100, 100})->AddComponent<Image>();
        world.Frame(1 / 60.0f);
    }
};

void BM_BuildFrameDrawList(benchmark::State& state) {
    Battle battle(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    DrawList list;
    for (auto _ : state) {
        DrawListBuilder::Build(battle.world, battle.ui, list);
        benchmark::DoNotOptimize(list.Vertices().data());
    }
    state.counters["drawn"] = list.WorldDrawn();
    state.counters["batches"] = static_cast<double>(list.Batches().size());
}
BENCHMARK(BM_BuildFrameDrawList)->Args({2000, 200})->Unit(benchmark::kMicrosecond);

// The list alone (culling, ordering, batching, vertices), without the walk of the world.
void BM_DrawListBuild(benchmark::State& state) {
    Battle battle(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    DrawList list;
    DrawListBuilder::Build(battle.world, battle.ui, list);
    for (auto _ : state) {
        list.Build();
        benchmark::DoNotOptimize(list.Vertices().data());
    }
}
BENCHMARK(BM_DrawListBuild)->Args({2000, 200})->Unit(benchmark::kMicrosecond);

// What the headless software renderer costs per frame at that load.
void BM_HeadlessPresent(benchmark::State& state) {
    Battle battle(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    auto backend = HeadlessBackend::Create();
    DrawList list;
    DrawListBuilder::Build(battle.world, battle.ui, list);
    for (auto _ : state) backend->Present(list);
    state.counters["drawcalls"] = backend->GetRenderer().LastDrawCalls();
}
BENCHMARK(BM_HeadlessPresent)->Args({2000, 200})->Args({200, 200})->Args({0, 200})->Unit(benchmark::kMillisecond);

void BM_HeadlessScreenshotRead(benchmark::State& state) {
    auto backend = HeadlessBackend::Create();
    DrawList list;
    list.Build();
    backend->Present(list);
    for (auto _ : state) benchmark::DoNotOptimize(backend->ReadCanvas().data());
}
BENCHMARK(BM_HeadlessScreenshotRead)->Unit(benchmark::kMicrosecond);

}  // namespace
