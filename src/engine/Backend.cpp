/*
 * Ties a backend to a world's frame through two phase hooks: input is pumped and handed to the UI,
 * then the draw list is built and presented. Screenshots read the same canvas.
 */
#include "engine/Backend.h"

#include "engine/AudioDevice.h"
#include "engine/DrawListBuilder.h"
#include "engine/Renderer.h"
#include "engine/TextRenderer.h"
#include "engine/Time.h"
#include "engine/UiSystem.h"
#include "engine/World.h"

namespace engine {

bool Backend::Screenshot(const std::filesystem::path& file, std::string* error) {
    // With presenting off the canvas holds no current frame, so one is drawn now.
    if (!presenting_ && world_) DrawWorld();
    std::vector<std::uint8_t> pixels = ReadCanvas();
    if (pixels.empty()) {
        if (error) *error = "the canvas cannot be read";
        return false;
    }
    return Renderer::SavePng(file, kCanvasWidth, kCanvasHeight, pixels, error);
}

void Backend::Attach(World& world) {
    // Lets go of the earlier world first, since only one pair of hook ids is kept.
    Detach();
    world_ = &world;
    inputHook_ = world.OnPhase(Phase::Input, [this] {
        Input& input = GetInput();
        PumpEvents(input);
        input.BeginFrame();
        GetUi().HandleInput(world_->Roots(), input);
    });
    drawHook_ = world.OnPhase(Phase::Draw, [this] {
        if (presenting_) DrawWorld();
        if (TextRenderer* text = GetTextRenderer()) text->EndFrame();
        GetAudio().Advance(Time::UnscaledDeltaTime());
    });
}

void Backend::DrawWorld() {
    DrawListBuilder::Build(world_->Roots(), GetUi(), list_);
    Present(list_);
}

void Backend::Detach() {
    if (!world_) return;
    // Hooks are removed only while that world is still the current one; otherwise just the pointer
    // is dropped.
    if (World::Current() == world_) {
        world_->RemovePhaseHook(inputHook_);
        world_->RemovePhaseHook(drawHook_);
    }
    world_ = nullptr;
}

}  // namespace engine
