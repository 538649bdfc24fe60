/*
 * Draws frames into a surface in memory with SDL's software renderer and copies its pixels out.
 * Create hands back a backend with surface, SDL renderer and Renderer all made, or null, so the
 * other methods use them unchecked.
 */
#include "engine/platform/HeadlessBackend.h"

#include <SDL2/SDL.h>

#include <cstring>

#include "engine/render/Renderer.h"

namespace engine {

std::unique_ptr<HeadlessBackend> HeadlessBackend::Create(std::string* error) {
    // The override priority beats a driver named in the environment.
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "dummy", SDL_HINT_OVERRIDE);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        if (error) *error = std::string("cannot start SDL (dummy video): ") + SDL_GetError();
        return nullptr;
    }
    // From here on a failed return runs the destructor, which frees what was made and balances
    // SDL_InitSubSystem.
    std::unique_ptr<HeadlessBackend> backend(new HeadlessBackend());
    backend->surface_ = SDL_CreateRGBSurfaceWithFormat(0, kCanvasWidth, kCanvasHeight, 32, SDL_PIXELFORMAT_RGBA32);
    if (backend->surface_) backend->sdl_ = SDL_CreateSoftwareRenderer(backend->surface_);
    // Also catches a failed surface, which leaves sdl_ null.
    if (!backend->sdl_) {
        if (error) *error = std::string("cannot make the software renderer: ") + SDL_GetError();
        return nullptr;
    }
    backend->renderer_ = std::make_unique<Renderer>(backend->sdl_);
    return backend;
}

HeadlessBackend::~HeadlessBackend() {
    // Users go before what they use: Renderer, SDL renderer, surface.
    renderer_.reset();
    if (sdl_) SDL_DestroyRenderer(sdl_);
    if (surface_) SDL_FreeSurface(surface_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

bool HeadlessBackend::PumpEvents(Input& input) { return !input.QuitRequested(); }

void HeadlessBackend::Present(const DrawList& list) {
    renderer_->Draw(list);
    SDL_RenderPresent(sdl_);
}

std::vector<std::uint8_t> HeadlessBackend::ReadCanvas() {
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(kCanvasWidth) * kCanvasHeight * 4);
    SDL_LockSurface(surface_);
    // Row by row, since a surface row may be padded beyond 720 * 4 = 2880 bytes.
    for (int y = 0; y < kCanvasHeight; ++y)
        std::memcpy(rgba.data() + static_cast<std::size_t>(y) * kCanvasWidth * 4,
                    static_cast<const std::uint8_t*>(surface_->pixels) + static_cast<std::size_t>(y) * surface_->pitch,
                    static_cast<std::size_t>(kCanvasWidth) * 4);
    SDL_UnlockSurface(surface_);
    return rgba;
}

}  // namespace engine
