/*
 * Draws a frame's DrawList through an SDL renderer and turns finished pixels into PNG files. Draw
 * clears to the camera's background, then submits the batches in list order, asking Upload for
 * each batch's texture. Upload keeps GPU copies keyed by texture id and stamps them with the
 * current frame number, which Draw uses at its end to drop stale ones. ReadPixels and SavePng pass
 * tightly packed RGBA bytes, four per pixel with no row padding.
 */
#include "engine/Renderer.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <cmath>
#include <cstddef>

namespace engine {

// Draw reinterprets the DrawVertex array as SDL_Vertex, so size and field offsets must match
// exactly.
static_assert(sizeof(DrawVertex) == sizeof(SDL_Vertex));
static_assert(offsetof(DrawVertex, color) == offsetof(SDL_Vertex, color));
static_assert(offsetof(DrawVertex, u) == offsetof(SDL_Vertex, tex_coord));

namespace {
// Textures not drawn for this many frames are dropped from the renderer
// (text that changed, pictures of a closed scene); drawn again, they upload again.
constexpr std::uint64_t kUnusedFrames = 300;
}  // namespace

Renderer::Renderer(SDL_Renderer* sdl) : sdl_(sdl) {}

// The SDL renderer itself is not destroyed here. It must outlive this object, because SDL frees a
// renderer's textures along with it.
Renderer::~Renderer() {
    for (auto& [id, up] : uploaded_) SDL_DestroyTexture(up.texture);
}

SDL_Texture* Renderer::Upload(const Texture& texture) {
    auto it = uploaded_.find(texture.Id());
    if (it != uploaded_.end()) {
        // Refreshing the stamp on a hit keeps a texture in use from being dropped.
        it->second.lastFrame = frame_;
        return it->second.texture;
    }
    SDL_Texture* t = SDL_CreateTexture(sdl_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, texture.Width(),
                                       texture.Height());
    // A failure is not cached, so the next batch with this texture tries again; this one is drawn
    // with vertex colours only.
    if (!t) return nullptr;
    SDL_UpdateTexture(t, nullptr, texture.Pixels().data(), texture.Width() * 4);
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
    uploaded_[texture.Id()] = {t, frame_};
    return t;
}

void Renderer::Draw(const DrawList& list) {
    ++frame_;
    drawCalls_ = 0;
    const Color32 bg = list.Camera().background;
    SDL_RenderSetClipRect(sdl_, nullptr);
    SDL_SetRenderDrawColor(sdl_, bg.r, bg.g, bg.b, 255);
    SDL_RenderClear(sdl_);

    const auto& vertices = list.Vertices();
    const auto& indices = list.Indices();
    bool clipping = false;
    for (const DrawBatch& batch : list.Batches()) {
        if (batch.clipped) {
            SDL_Rect r{static_cast<int>(std::floor(batch.clip.x)), static_cast<int>(std::floor(batch.clip.y)),
                       static_cast<int>(std::ceil(batch.clip.w)), static_cast<int>(std::ceil(batch.clip.h))};
            SDL_RenderSetClipRect(sdl_, &r);
            clipping = true;
        } else if (clipping) {
            SDL_RenderSetClipRect(sdl_, nullptr);
            clipping = false;
        }
        SDL_Texture* t = batch.texture ? Upload(*batch.texture) : nullptr;
        // Indices count from the start of the whole vertex array, so every batch passes all
        // vertices and offsets only the index pointer.
        SDL_RenderGeometry(sdl_, t, reinterpret_cast<const SDL_Vertex*>(vertices.data()),
                           static_cast<int>(vertices.size()), indices.data() + batch.firstIndex, batch.indexCount);
        ++drawCalls_;
    }
    if (clipping) SDL_RenderSetClipRect(sdl_, nullptr);

    for (auto it = uploaded_.begin(); it != uploaded_.end();) {
        // A texture last drawn in frame 10 survives frame 310 (difference 300) and is destroyed at
        // the end of frame 311.
        if (frame_ - it->second.lastFrame > kUnusedFrames) {
            SDL_DestroyTexture(it->second.texture);
            it = uploaded_.erase(it);
        } else {
            ++it;
        }
    }
}

std::vector<std::uint8_t> Renderer::ReadPixels(int width, int height) {
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * height * 4);
    SDL_Rect r{0, 0, width, height};
    // A failed read returns an empty vector, which SavePng rejects by its size check for any
    // nonzero picture size.
    if (SDL_RenderReadPixels(sdl_, &r, SDL_PIXELFORMAT_RGBA32, rgba.data(), width * 4) != 0) rgba.clear();
    return rgba;
}

bool Renderer::SavePng(const std::filesystem::path& file, int width, int height,
                       const std::vector<std::uint8_t>& rgba, std::string* error) {
    if (rgba.size() != static_cast<std::size_t>(width) * height * 4) {
        if (error) *error = "no picture to save";
        return false;
    }
    // The surface borrows the caller's pixels without copying them, and freeing it leaves them
    // alone.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(rgba.data()), width, height, 32,
                                                        width * 4, SDL_PIXELFORMAT_RGBA32);
    if (!s) {
        if (error) *error = SDL_GetError();
        return false;
    }
    int rc = IMG_SavePNG(s, file.string().c_str());
    SDL_FreeSurface(s);
    if (rc != 0) {
        if (error) *error = "cannot write " + file.string() + ": " + IMG_GetError();
        return false;
    }
    return true;
}

}  // namespace engine
