/*
 * Collects a frame's world pictures and UI shapes and turns them into one vertex array, one index
 * array and a list of batches. World items wait whole until Build(), which culls, sorts and
 * projects them with the camera set by then. UI shapes become y-down triangles as they are added,
 * each tied to the clip rectangle in force at that moment. Build() writes the world first and the
 * UI after it, and EmitBatch joins neighbours that can be drawn together. Textures are held as
 * bare pointers, so they must live until the built list has been drawn.
 */
#include "engine/render/DrawList.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace engine {

namespace {

// UI positions arrive y up; the backend draws y down.
float Down(float canvasY) { return kCanvasHeight - canvasY; }

// Turns a region in pixels into texture coordinates, v0 being the upper edge. On a 64x64 texture
// the region {16, 0, 32, 32} gives u 0.25 to 0.75 and v 0 to 0.5. An empty region means the whole
// picture, which is why AddRect can default to {}.
void RegionUv(const Texture* texture, RectF region, float* u0, float* v0, float* u1, float* v1) {
    if (!texture || texture->Width() <= 0 || texture->Height() <= 0) {
        *u0 = *v0 = 0;
        *u1 = *v1 = 1;
        return;
    }
    if (region.w <= 0 || region.h <= 0) region = {0, 0, float(texture->Width()), float(texture->Height())};
    *u0 = region.x / texture->Width();
    *v0 = region.y / texture->Height();
    *u1 = (region.x + region.w) / texture->Width();
    *v1 = (region.y + region.h) / texture->Height();
}
}  // namespace

// A larger zoom shows less: at 128 pixels per unit the view is 5.625 by 10 units. pixelsPerUnit
// must not be zero, here or in CanvasToWorld.
RectF CameraView::WorldRect() const {
    float w = kCanvasWidth / pixelsPerUnit, h = kCanvasHeight / pixelsPerUnit;
    return {x - w / 2, y - h / 2, w, h};
}

void CameraView::WorldToCanvas(float wx, float wy, float* cx, float* cy) const {
    *cx = (wx - x) * pixelsPerUnit + kCanvasWidth / 2.0f;
    *cy = (wy - y) * pixelsPerUnit + kCanvasHeight / 2.0f;
}

void CameraView::CanvasToWorld(float cx, float cy, float* wx, float* wy) const {
    *wx = (cx - kCanvasWidth / 2.0f) / pixelsPerUnit + x;
    *wy = (cy - kCanvasHeight / 2.0f) / pixelsPerUnit + y;
}

// The camera stays as it was set. The vectors keep their capacity, so the next frame can fill them
// without allocating again.
void DrawList::Clear() {
    world_.clear();
    uiVertices_.clear();
    uiIndices_.clear();
    ui_.clear();
    clips_.clear();
    clipStack_.clear();
    vertices_.clear();
    indices_.clear();
    batches_.clear();
    worldDrawn_ = 0;
}

void DrawList::AddWorld(const WorldItem& item) {
    // Build() reads the texture's id without a null check, so items without a texture must be
    // dropped here.
    if (item.texture && item.color.a > 0) world_.push_back(item);
}

void DrawList::AddSprite(const Sprite& sprite, const Matrix2D& transform, Color32 color, bool flipX, bool flipY,
                         int layer, int order) {
    WorldItem item;
    item.texture = &sprite.GetTexture();
    item.region = sprite.Region();
    item.width = sprite.WorldWidth();
    item.height = sprite.WorldHeight();
    item.pivotX = sprite.PivotX();
    item.pivotY = sprite.PivotY();
    item.transform = transform;
    item.color = color;
    item.flipX = flipX;
    item.flipY = flipY;
    item.layer = layer;
    item.order = order;
    AddWorld(item);
}

// Every UI shape ends up here. Its vertices are copied and flipped to y down, while its indices go
// on counting from the shape's own first vertex until Build() shifts them.
void DrawList::AppendUi(const Texture* texture, const DrawVertex* v, int nv, const int* idx, int ni) {
    if (!texture) texture = Texture::White().get();
    // The start positions are taken before anything is appended, so the command points at its own
    // vertices and indices.
    UiCommand cmd{texture, static_cast<int>(uiVertices_.size()),       nv, static_cast<int>(uiIndices_.size()),
                  ni,      clipStack_.empty() ? -1 : clipStack_.back()};
    if (cmd.clip >= 0 && clips_[cmd.clip].Empty()) return;  // clipped away whole
    for (int i = 0; i < nv; ++i) {
        DrawVertex dv = v[i];
        dv.y = Down(dv.y);
        uiVertices_.push_back(dv);
    }
    uiIndices_.insert(uiIndices_.end(), idx, idx + ni);
    ui_.push_back(cmd);
}

void DrawList::AddQuad(const Texture* texture, const float corners[8], RectF region, Color32 color) {
    if (color.a == 0) return;
    float u0, v0, u1, v1;
    RegionUv(texture, region, &u0, &v0, &u1, &v1);
    // Corners run bottom-left, bottom-right, top-right, top-left; texture rows run from the top.
    DrawVertex v[4] = {{corners[0], corners[1], color, u0, v1},
                       {corners[2], corners[3], color, u1, v1},
                       {corners[4], corners[5], color, u1, v0},
                       {corners[6], corners[7], color, u0, v0}};
    // Both triangles start at corner 0 and share the diagonal 0-2. UprightQuad in the renderer
    // looks for exactly this pattern, so another order would lose the fast copy.
    static const int idx[6] = {0, 1, 2, 0, 2, 3};
    AppendUi(texture, v, 4, idx, 6);
}

void DrawList::AddRect(RectF rect, Color32 color, const Texture* texture, RectF region) {
    if (rect.Empty()) return;
    float c[8] = {rect.x, rect.y, rect.x + rect.w, rect.y, rect.x + rect.w, rect.y + rect.h, rect.x, rect.y + rect.h};
    AddQuad(texture, c, region, color);
}

void DrawList::AddSliced(const Texture* texture, RectF region, Sprite::Border border, RectF rect, Color32 color,
                         float cornerScale) {
    if (rect.Empty() || color.a == 0) return;
    // AppendUi would replace a null texture too, but the sizes are needed here already.
    if (!texture) texture = Texture::White().get();
    if (region.w <= 0 || region.h <= 0) region = {0, 0, float(texture->Width()), float(texture->Height())};
    // Corner sizes on the canvas, shrunk together when the rectangle is smaller than both corners.
    float l = border.left * cornerScale, r = border.right * cornerScale;
    float b = border.bottom * cornerScale, t = border.top * cornerScale;
    // Borders of 20 and 20 in a rectangle 30 wide give k = 0.75, so both become 15 and the middle
    // column vanishes.
    if (l + r > rect.w && l + r > 0) {
        float k = rect.w / (l + r);
        l *= k;
        r *= k;
    }
    if (b + t > rect.h && b + t > 0) {
        float k = rect.h / (b + t);
        b *= k;
        t *= k;
    }
    // Four grid lines each way cut the rectangle into nine cells: x 0, width 100 and corners of 20
    // give 0, 20, 80, 100.
    float xs[4] = {rect.x, rect.x + l, rect.x + rect.w - r, rect.x + rect.w};
    float ys[4] = {rect.y, rect.y + b, rect.y + rect.h - t, rect.y + rect.h};  // up
    float tw = float(texture->Width()), th = float(texture->Height());
    // The picture is cut at the unscaled borders, so a shrunken corner shows all its pixels
    // squeezed and not a cropped part.
    float us[4] = {region.x / tw, (region.x + border.left) / tw, (region.x + region.w - border.right) / tw,
                   (region.x + region.w) / tw};
    // Texture rows run down: the bottom of the picture is its last row.
    float vs[4] = {(region.y + region.h) / th, (region.y + region.h - border.bottom) / th, (region.y + border.top) / th,
                   region.y / th};
    DrawVertex v[16];
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i) v[j * 4 + i] = {xs[i], ys[j], color, us[i], vs[j]};
    // Nine cells of two triangles need at most 54 indices.
    int idx[54];
    int n = 0;
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) {
            // Cells without area are left out. With no borders only the centre cell remains, which
            // makes 6 indices.
            if (xs[i + 1] <= xs[i] || ys[j + 1] <= ys[j]) continue;
            // Grid rows are four vertices apart, so q + 4 is the vertex above q. The centre cell
            // has q = 5 and the corners 5, 6, 10, 9.
            int q = j * 4 + i;
            int quad[6] = {q, q + 1, q + 5, q, q + 5, q + 4};
            for (int k : quad) idx[n++] = k;
        }
    AppendUi(texture, v, 16, idx, n);
}

// Indices count from the first vertex passed in. Both arrays are copied, so the caller may reuse
// them after the call.
void DrawList::AddTriangles(const Texture* texture, const DrawVertex* vertices, int vertexCount, const int* indices,
                            int indexCount) {
    if (vertexCount <= 0 || indexCount <= 0) return;
    AppendUi(texture, vertices, vertexCount, indices, indexCount);
}

void DrawList::PushClip(RectF rect) {
    // The upper edge becomes y when the axis flips: y 100 with height 50 starts at 1280 - 150 =
    // 1130.
    RectF down{rect.x, Down(rect.y + rect.h), rect.w, rect.h};
    // The enclosing entry is already cut to its own parents, so one intersection with the top of
    // the stack is enough.
    if (!clipStack_.empty()) down = down.Intersect(clips_[clipStack_.back()]);
    clips_.push_back(down);
    clipStack_.push_back(static_cast<int>(clips_.size()) - 1);
}

void DrawList::PopClip() {
    // Only the stack entry goes. The rectangle stays in clips_, because commands already added
    // refer to it by index. A pop on an empty stack does nothing.
    if (!clipStack_.empty()) clipStack_.pop_back();
}

// The indices must be in indices_ before this call, since the start of the run is found by
// counting back from the end.
void DrawList::EmitBatch(const Texture* texture, int clip, int indexCount) {
    const bool clipped = clip >= 0;
    if (!batches_.empty()) {
        DrawBatch& last = batches_.back();
        // Clips are compared by value, so the same rectangle pushed twice can still share a batch.
        // The last condition makes sure that the two runs of indices touch.
        if (last.texture == texture && last.clipped == clipped && (!clipped || last.clip == clips_[clip]) &&
            last.firstIndex + last.indexCount == static_cast<int>(indices_.size()) - indexCount) {
            last.indexCount += indexCount;
            return;
        }
    }
    DrawBatch batch;
    batch.texture = texture;
    batch.textureId = texture ? texture->Id() : 0;
    batch.firstIndex = static_cast<int>(indices_.size()) - indexCount;
    batch.indexCount = indexCount;
    batch.clipped = clipped;
    if (clipped) batch.clip = clips_[clip];
    batches_.push_back(batch);
}

// Rebuilds the output from scratch and leaves the added items alone, so calling it again with the
// same camera gives the same result.
void DrawList::Build() {
    vertices_.clear();
    indices_.clear();
    batches_.clear();
    keys_.clear();
    worldDrawn_ = 0;

    // World: cull by the bounds of each picture's four corners, then order.
    const RectF view = camera_.WorldRect();
    std::vector<float>& corners = cornerScratch_;
    // Eight floats per item, stored by its index in world_, so the corners worked out for culling
    // serve again after sorting.
    corners.resize(world_.size() * 8);
    for (std::uint32_t i = 0; i < world_.size(); ++i) {
        const WorldItem& w = world_[i];
        // Pivot 0.25 and width 4 span -1 to 3; flipped, x0 is 1 and x1 is -3.
        float x0 = -w.pivotX * w.width, x1 = x0 + w.width;
        float y0 = -w.pivotY * w.height, y1 = y0 + w.height;
        // A flip mirrors the picture about its pivot.
        if (w.flipX) x0 = -x0, x1 = -x1;
        if (w.flipY) y0 = -y0, y1 = -y1;
        float* c = &corners[i * 8];
        const Vec2 p0 = w.transform.Apply({x0, y0}), p1 = w.transform.Apply({x1, y0});
        const Vec2 p2 = w.transform.Apply({x1, y1}), p3 = w.transform.Apply({x0, y1});
        c[0] = p0.x, c[1] = p0.y, c[2] = p1.x, c[3] = p1.y, c[4] = p2.x, c[5] = p2.y, c[6] = p3.x, c[7] = p3.y;
        float minX = std::min(std::min(c[0], c[2]), std::min(c[4], c[6]));
        float maxX = std::max(std::max(c[0], c[2]), std::max(c[4], c[6]));
        float minY = std::min(std::min(c[1], c[3]), std::min(c[5], c[7]));
        float maxY = std::max(std::max(c[1], c[3]), std::max(c[5], c[7]));
        // Pictures that just touch the view's edge are kept. The test uses the upright bounds, so
        // a turned picture may pass with only its bounds in view.
        if (maxX < view.x || minX > view.x + view.w || maxY < view.y || minY > view.y + view.h) continue;
        // The key packs the layer into the top 8 bits, the order into the next 16 and the texture
        // id into the low 40. The offsets make negative values sort first: layer -1 becomes 127
        // and layer 0 becomes 128. Values outside the range are clamped and tie with its end.
        std::uint64_t layer = static_cast<std::uint64_t>(std::clamp(w.layer, -128, 127) + 128);
        std::uint64_t order = static_cast<std::uint64_t>(std::clamp(w.order, -32768, 32767) + 32768);
        keys_.push_back({(layer << 56) | (order << 40) | (w.texture->Id() & 0xFFFFFFFFFFull), i});
    }
    // std::sort does not keep equal keys in place, so the index decides and the result repeats
    // from frame to frame. With equal layer and order the texture id comes before the order of
    // adding, so pictures that must overlap a certain way need different orders.
    std::sort(keys_.begin(), keys_.end(),
              [](const SortKey& a, const SortKey& b) { return a.key != b.key ? a.key < b.key : a.index < b.index; });
    worldDrawn_ = static_cast<int>(keys_.size());

    vertices_.reserve(keys_.size() * 4 + uiVertices_.size());
    indices_.reserve(keys_.size() * 6 + uiIndices_.size());
    const float ppu = camera_.pixelsPerUnit, cx = kCanvasWidth / 2.0f, cy = kCanvasHeight / 2.0f;
    for (const SortKey& k : keys_) {
        const WorldItem& w = world_[k.index];
        const float* c = &corners[k.index * 8];
        float u0, v0, u1, v1;
        RegionUv(w.texture, w.region, &u0, &v0, &u1, &v1);
        const int base = static_cast<int>(vertices_.size());
        // The coordinates keep their corner order even for a flipped item. Its corners have
        // changed sides, and that is what mirrors the picture.
        const float uv[8] = {u0, v1, u1, v1, u1, v0, u0, v0};
        // Projects to the canvas and turns y down: a point one unit above the camera at 64 pixels
        // per unit lands at 640 - 64 = 576.
        for (int j = 0; j < 4; ++j)
            vertices_.push_back({(c[j * 2] - camera_.x) * ppu + cx, cy - (c[j * 2 + 1] - camera_.y) * ppu, w.color,
                                 uv[j * 2], uv[j * 2 + 1]});
        const int quad[6] = {base, base + 1, base + 2, base, base + 2, base + 3};
        indices_.insert(indices_.end(), quad, quad + 6);
        EmitBatch(w.texture, -1, 6);
    }

    // The UI, over the world, in the order it was added.
    for (const UiCommand& cmd : ui_) {
        const int base = static_cast<int>(vertices_.size());
        vertices_.insert(vertices_.end(), uiVertices_.begin() + cmd.firstVertex,
                         uiVertices_.begin() + cmd.firstVertex + cmd.vertexCount);
        // After 8 world vertices, a first UI quad's indices 0, 1, 2 become 8, 9, 10.
        for (int i = 0; i < cmd.indexCount; ++i) indices_.push_back(base + uiIndices_[cmd.firstIndex + i]);
        EmitBatch(cmd.texture, cmd.clip, cmd.indexCount);
    }
}

}  // namespace engine

namespace engine {

// Compares what Build() left behind, so both lists must be built. Textures count as equal by id,
// without a look at their pixels.
bool DrawList::SameDrawing(const DrawList& other) const {
    if (camera_.background != other.camera_.background || vertices_.size() != other.vertices_.size() ||
        indices_ != other.indices_ || batches_.size() != other.batches_.size())
        return false;
    for (std::size_t i = 0; i < batches_.size(); ++i) {
        const DrawBatch &a = batches_[i], &b = other.batches_[i];
        if (a.textureId != b.textureId || a.firstIndex != b.firstIndex || a.indexCount != b.indexCount ||
            a.clipped != b.clipped || (a.clipped && !(a.clip == b.clip)))
            return false;
    }
    // The bytes must match exactly, so 0.0 and -0.0 count as different, which costs no more than a
    // redraw.
    return vertices_.empty() ||
           std::memcmp(vertices_.data(), other.vertices_.data(), vertices_.size() * sizeof(DrawVertex)) == 0;
}

}  // namespace engine
