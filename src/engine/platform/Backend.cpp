/*
 * Hooks a world's input and draw phases, so that a frame pumps events into the input, hands it to
 * the UI, builds a draw list and presents that list when it differs from the one before. Two lists
 * take turns as the current one; built_ and stale_ tell whether it belongs to the attached world
 * and whether the canvas still lacks it. A screenshot goes through the same build and present
 * steps before the canvas is read back.
 */
#include "engine/platform/Backend.h"

#include "engine/audio/AudioDevice.h"
#include "engine/draw/DrawListBuilder.h"
#include "engine/render/Renderer.h"
#include "engine/render/TextRenderer.h"
#include "engine/scene/Time.h"
#include "engine/scene/World.h"
#include "engine/ui/UiSystem.h"

namespace engine {

bool Backend::Screenshot(const std::filesystem::path& file, std::string* error) {
    if (world_) {
        if (!built_) BuildFrame();
        // With presenting off, stale_ is still set after a frame, so its list is drawn now without
        // being built again.
        if (stale_) PresentFrame();
    }
    std::vector<std::uint8_t> pixels = ReadCanvas();
    if (pixels.empty()) {
        if (error) *error = "the canvas cannot be read";
        return false;
    }
    return Renderer::SavePng(file, kCanvasWidth, kCanvasHeight, pixels, error);
}

void Backend::Attach(World& world) {
    Detach();
    world_ = &world;
    inputHook_ = world.OnPhase(Phase::Input, [this] {
        Input& input = world_->input();
        PumpEvents(input);
        input.BeginFrame();
        world_->ui().HandleInput(world_->Roots(), input);
    });
    drawHook_ = world.OnPhase(Phase::Draw, [this] {
        BuildFrame();
        if (presenting_) {
            if (stale_) PresentFrame();
            else ++unchanged_;
        }
        if (TextRenderer* text = world_->text()) text->EndFrame();
        if (AudioDevice* audio = world_->audio()) audio->Advance(world_->time().UnscaledDeltaTime());
    });
    // A world that goes first takes its hooks with it; the backend forgets it.
    goneHook_ = world.OnGone([this] {
        world_ = nullptr;
        built_ = false;
        stale_ = true;
    });
}

void Backend::BuildFrame() {
    // Built every frame, drawn or not: the layout and everything the drawing
    // works out are the same whether or not anybody looks.
    const int next = 1 - current_;
    DrawListBuilder::Build(*world_, world_->ui(), lists_[next]);
    // Raised but not cleared here: a change in an undrawn frame must outlast a later frame that
    // equals it.
    if (!built_ || !lists_[next].SameDrawing(lists_[current_])) stale_ = true;
    current_ = next;
    built_ = true;
}

void Backend::PresentFrame() {
    Present(lists_[current_]);
    stale_ = false;
    ++presented_;
}

void Backend::Detach() {
    if (!world_) return;
    world_->RemovePhaseHook(inputHook_);
    world_->RemovePhaseHook(drawHook_);
    world_->RemoveGoneHook(goneHook_);
    world_ = nullptr;
    built_ = false;
    stale_ = true;
}

}  // namespace engine
