/*
 * Draws a built DrawList through an SDL renderer, reads the result back and writes PNG files.
 * Draw() clears to the camera's background, then goes through the batches in order, setting the
 * clip, uploading the texture on first use and sending the triangles. On a software renderer
 * DrawBlits replaces upright quads with picture copies. Uploads are kept by texture id and stamped
 * with the frame number, which decides when Draw() drops them. The destructor destroys the
 * remaining uploads but not the SDL renderer, which must still exist then.
 */
#include "engine/render/Renderer.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace engine {

// Vertex arrays are handed to SDL by a pointer cast, so both structures must have the same layout.
static_assert(sizeof(DrawVertex) == sizeof(SDL_Vertex));
static_assert(offsetof(DrawVertex, color) == offsetof(SDL_Vertex, color));
static_assert(offsetof(DrawVertex, u) == offsetof(SDL_Vertex, tex_coord));

namespace {
// Textures not drawn for this many frames are dropped from the renderer
// (text that changed, pictures of a closed scene); drawn again, they upload again.
constexpr std::uint64_t kUnusedFrames = 300;
}  // namespace

Renderer::Renderer(SDL_Renderer* sdl) : sdl_(sdl) {
    SDL_RendererInfo info;
    // If the query fails, info is never read and the renderer counts as not software.
    software_ = SDL_GetRendererInfo(sdl_, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE);
}

Renderer::~Renderer() {
    for (auto& [id, up] : uploaded_) SDL_DestroyTexture(up.texture);
}

// Pixels are sent once per id, so a texture whose pixels change needs a new id to show it. Each
// hit renews lastFrame, which keeps the upload from being dropped.
SDL_Texture* Renderer::Upload(const Texture& texture) {
    auto it = uploaded_.find(texture.Id());
    if (it != uploaded_.end()) {
        it->second.lastFrame = frame_;
        return it->second.texture;
    }
    SDL_Texture* t =
        SDL_CreateTexture(sdl_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, texture.Width(), texture.Height());
    // Nothing is cached on failure, so the next use tries again; until then the batch is drawn
    // without a texture.
    if (!t) return nullptr;
    SDL_UpdateTexture(t, nullptr, texture.Pixels().data(), texture.Width() * 4);
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
    uploaded_[texture.Id()] = {t, frame_};
    return t;
}

namespace {
// Two triangles (a, b, c) and (a, c, d) whose corners a, b, c, d make an
// upright rectangle in one colour, a-b along the bottom: the software
// renderer blits such a picture far faster than it fills triangles.
bool UprightQuad(const DrawVertex* v, const int* idx, const DrawVertex* q[4]) {
    // Accepts only the index pattern that AddQuad, AddSliced and the world pictures produce, where
    // idx[5] is the fourth corner.
    if (idx[3] != idx[0] || idx[4] != idx[2]) return false;
    q[0] = v + idx[0];
    q[1] = v + idx[1];
    q[2] = v + idx[2];
    q[3] = v + idx[5];
    // The comparisons are exact, so a quad turned even slightly fails and is drawn as triangles.
    return q[0]->y == q[1]->y && q[1]->x == q[2]->x && q[2]->y == q[3]->y && q[3]->x == q[0]->x &&
           q[0]->color == q[1]->color && q[0]->color == q[2]->color && q[0]->color == q[3]->color;
}
}  // namespace

// Groups of six indices that are not upright quads pile up from runStart and are sent before the
// next copy, which keeps the painting order. In a batch of 18 indices with a quad in the middle, 0
// to 5 go as triangles, 6 to 11 as a copy and 12 to 17 in the last flush.
void Renderer::DrawBlits(SDL_Texture* t, const DrawBatch& batch, const std::vector<DrawVertex>& vertices,
                         const std::vector<int>& indices) {
    const int* idx = indices.data() + batch.firstIndex;
    int runStart = 0;
    auto flushGeometry = [&](int end) {
        if (end > runStart) {
            SDL_RenderGeometry(sdl_, t, reinterpret_cast<const SDL_Vertex*>(vertices.data()),
                               static_cast<int>(vertices.size()), idx + runStart, end - runStart);
            ++drawCalls_;
        }
    };
    int i = 0;
    for (; i + 6 <= batch.indexCount; i += 6) {
        const DrawVertex* c[4];
        // Without a texture there is nothing to copy, so the group stays in the triangle run.
        if (!t || !UprightQuad(vertices.data(), idx + i, c)) continue;
        flushGeometry(i);
        runStart = i + 6;
        const DrawVertex q[4] = {*c[0], *c[1], *c[2], *c[3]};
        // Corners 0..3 run bottom-left, bottom-right, top-right, top-left in the picture;
        // a flip shows as texture coordinates running backwards.
        const float x0 = std::min(q[0].x, q[1].x), x1 = std::max(q[0].x, q[1].x);
        const float y0 = std::min(q[0].y, q[3].y), y1 = std::max(q[0].y, q[3].y);
        const DrawVertex& left = q[0].x <= q[1].x ? q[0] : q[1];
        const DrawVertex& right = q[0].x <= q[1].x ? q[1] : q[0];
        const DrawVertex& top = q[3].y <= q[0].y ? q[3] : q[0];
        const DrawVertex& bottom = q[3].y <= q[0].y ? q[0] : q[3];
        int tw = 0, th = 0;
        SDL_QueryTexture(t, nullptr, nullptr, &tw, &th);
        // The minimum and maximum give the source area in texture pixels but lose its direction,
        // which is read again from left, right, top and bottom for the flip.
        float u0 = std::min(left.u, right.u) * tw, u1 = std::max(left.u, right.u) * tw;
        float v0 = std::min(top.v, bottom.v) * th, v1 = std::max(top.v, bottom.v) * th;
        SDL_FRect dst{x0, y0, x1 - x0, y1 - y0};
        if (batch.clipped) {
            // Cut the picture to the clip here: SDL would cut the source in
            // whole pixels, which loses a stretched one-pixel picture.
            const float cx0 = std::max(dst.x, batch.clip.x), cx1 = std::min(dst.x + dst.w, batch.clip.x + batch.clip.w);
            const float cy0 = std::max(dst.y, batch.clip.y), cy1 = std::min(dst.y + dst.h, batch.clip.y + batch.clip.h);
            // runStart has already moved past this quad, so one that is clipped away entirely is
            // not drawn as triangles either.
            if (cx1 <= cx0 || cy1 <= cy0 || dst.w <= 0 || dst.h <= 0) continue;
            const bool fx = left.u > right.u, fy = top.v > bottom.v;
            // Texture pixels per canvas pixel, used to turn the cut on the canvas into a cut in
            // the picture.
            const float su = (u1 - u0) / dst.w, sv = (v1 - v0) / dst.h;
            const float l = (cx0 - dst.x) * su, r = (dst.x + dst.w - cx1) * su;
            const float tp = (cy0 - dst.y) * sv, bt = (dst.y + dst.h - cy1) * sv;
            // In a mirrored picture the left side on the canvas shows the right end of the source,
            // so the cuts swap. For a picture 10 wide drawn 100 wide and cut by 20 on the left, l
            // is 2: u0 moves from 0 to 2, or when flipped u1 moves from 10 to 8.
            u0 += fx ? r : l;
            u1 -= fx ? l : r;
            v0 += fy ? bt : tp;
            v1 -= fy ? tp : bt;
            dst = {cx0, cy0, cx1 - cx0, cy1 - cy0};
        }
        // At least one source pixel is taken, so a narrow slice of a stretched picture still has
        // something to copy.
        SDL_Rect src{static_cast<int>(std::floor(u0)), static_cast<int>(std::floor(v0)),
                     std::max(1, static_cast<int>(std::lround(u1 - u0))),
                     std::max(1, static_cast<int>(std::lround(v1 - v0)))};
        src.w = std::min(src.w, tw - src.x);
        src.h = std::min(src.h, th - src.y);
        int flip = SDL_FLIP_NONE;
        if (left.u > right.u) flip |= SDL_FLIP_HORIZONTAL;
        if (top.v > bottom.v) flip |= SDL_FLIP_VERTICAL;
        SDL_SetTextureColorMod(t, q[0].color.r, q[0].color.g, q[0].color.b);
        SDL_SetTextureAlphaMod(t, q[0].color.a);
        SDL_RenderCopyExF(sdl_, t, &src, &dst, 0, nullptr, static_cast<SDL_RendererFlip>(flip));
        // The tint is state of the uploaded texture, so it goes back to white before later draws
        // use the same texture.
        SDL_SetTextureColorMod(t, 255, 255, 255);
        SDL_SetTextureAlphaMod(t, 255);
        ++drawCalls_;
    }
    // Sends the triangles after the last copy; if the batch ended with a copy, runStart equals the
    // end and nothing is sent.
    flushGeometry(batch.indexCount);
}

void Renderer::Draw(const DrawList& list) {
    // Counted up before any upload, so textures used now carry this frame's number.
    ++frame_;
    drawCalls_ = 0;
    const Color32 bg = list.Camera().background;
    // SDL keeps a clip rectangle until it is replaced, so each frame starts by removing it.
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
            // Remembers that SDL holds a rectangle, so it is removed only when an unclipped batch
            // or the end of the frame follows.
            clipping = true;
        } else if (clipping) {
            SDL_RenderSetClipRect(sdl_, nullptr);
            clipping = false;
        }
        SDL_Texture* t = batch.texture ? Upload(*batch.texture) : nullptr;
        if (software_) {
            DrawBlits(t, batch, vertices, indices);
            continue;
        }
        // Indices count from the start of the whole vertex array, so all of it is passed with each
        // batch.
        SDL_RenderGeometry(sdl_, t, reinterpret_cast<const SDL_Vertex*>(vertices.data()),
                           static_cast<int>(vertices.size()), indices.data() + batch.firstIndex, batch.indexCount);
        ++drawCalls_;
    }
    if (clipping) SDL_RenderSetClipRect(sdl_, nullptr);

    for (auto it = uploaded_.begin(); it != uploaded_.end();) {
        // A texture last drawn in frame 100 is dropped in frame 401. This runs after the batches,
        // so what was just drawn has age 0.
        if (frame_ - it->second.lastFrame > kUnusedFrames) {
            SDL_DestroyTexture(it->second.texture);
            it = uploaded_.erase(it);
        } else {
            ++it;
        }
    }
}

std::vector<std::uint8_t> Renderer::ReadPixels(int width, int height) {
    // The cast comes first so that the product is worked out in size_t and not in int.
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * height * 4);
    SDL_Rect r{0, 0, width, height};
    // An empty result means that the read failed.
    if (SDL_RenderReadPixels(sdl_, &r, SDL_PIXELFORMAT_RGBA32, rgba.data(), width * 4) != 0) rgba.clear();
    return rgba;
}

bool Renderer::SavePng(const std::filesystem::path& file, int width, int height, const std::vector<std::uint8_t>& rgba,
                       std::string* error) {
    // Also catches the empty result of a failed ReadPixels: a 720x1280 picture needs 3,686,400
    // bytes.
    if (rgba.size() != static_cast<std::size_t>(width) * height * 4) {
        if (error) *error = "no picture to save";
        return false;
    }
    // The surface borrows the bytes of rgba without copying them, so it must be freed while rgba
    // still exists.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(rgba.data()), width, height, 32,
                                                        width * 4, SDL_PIXELFORMAT_RGBA32);
    if (!s) {
        if (error) *error = SDL_GetError();
        return false;
    }
    int rc = IMG_SavePNG(s, file.string().c_str());
    // Freed before the result is checked, so success and failure both release it.
    SDL_FreeSurface(s);
    if (rc != 0) {
        if (error) *error = "cannot write " + file.string() + ": " + IMG_GetError();
        return false;
    }
    return true;
}

}  // namespace engine
