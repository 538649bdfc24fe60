#pragma once
#include <cstdint>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/Canvas.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture.h"

namespace engine {

// What the camera shows: the world point at the canvas centre and the zoom.
struct CameraView {
    float x = 0, y = 0;                    // world point at the centre of the canvas
    float pixelsPerUnit = kPixelsPerUnit;  // canvas pixels per world unit
    Color32 background = Color32::Parse("#1e2a24").value_or(Color32::Black());

    // The world rectangle on the canvas.
    RectF WorldRect() const;
    // A world point as a canvas position (y up), and back.
    void WorldToCanvas(float wx, float wy, float* cx, float* cy) const;
    void CanvasToWorld(float cx, float cy, float* wx, float* wy) const;
};

// One vertex as the backend draws it: canvas pixels with y down, colour,
// texture coordinates 0..1.
struct DrawVertex {
    float x, y;
    Color32 color;
    float u, v;
};

// A run of triangles that share one texture and one clip rectangle.
struct DrawBatch {
    const Texture* texture = nullptr;
    std::uint32_t textureId = 0;  // the texture's id (0: none), to compare frames after it is gone
    int firstIndex = 0;
    int indexCount = 0;
    bool clipped = false;
    RectF clip;  // canvas pixels, y down, when clipped
};

// The frame's drawing, apart from any backend. World pictures are culled to
// the camera and ordered by layer, then order (then texture, so that equal
// orders batch); the UI is drawn over the world in the order it was added.
// Build() turns both into vertices, indices and texture batches.
class DrawList {
public:
    struct WorldItem {
        const Texture* texture = nullptr;
        RectF region;                 // texture pixels, top-left origin
        float width = 1, height = 1;  // world units
        float pivotX = 0.5f, pivotY = 0.5f;
        Matrix2D transform;  // local to world
        Color32 color;
        bool flipX = false, flipY = false;
        int layer = 0;
        int order = 0;
    };

    void Clear();
    void SetCamera(const CameraView& camera) { camera_ = camera; }
    const CameraView& Camera() const { return camera_; }

    // World pictures.
    void AddWorld(const WorldItem& item);
    void AddSprite(const Sprite& sprite, const Matrix2D& transform, Color32 color = Color32::White(),
                   bool flipX = false, bool flipY = false, int layer = 0, int order = 0);

    // Canvas (UI) drawing, in canvas positions (y up).
    // Four corners: bottom-left, bottom-right, top-right, top-left; the
    // region of the texture in pixels (top-left origin) maps onto them.
    void AddQuad(const Texture* texture, const float corners[8], RectF region, Color32 color);
    void AddRect(RectF rect, Color32 color, const Texture* texture = nullptr, RectF region = {});
    // A nine-slice: corners keep their size (times cornerScale), edges and
    // centre stretch.
    void AddSliced(const Texture* texture, RectF region, Sprite::Border border, RectF rect, Color32 color,
                   float cornerScale = 1.0f);
    // Triangles with vertices in canvas positions (y up) and uv 0..1.
    void AddTriangles(const Texture* texture, const DrawVertex* vertices, int vertexCount, const int* indices,
                      int indexCount);
    // Everything added until the matching Pop is cut to the rectangle (canvas, y up),
    // within the rectangle already in force.
    void PushClip(RectF rect);
    void PopClip();

    // Culls, orders and batches what was added; call once per frame before drawing.
    void Build();

    // Whether the two built lists put the same pixels on the canvas (the
    // same background, vertices and batches): a frame that draws what the
    // last one drew need not be drawn again.
    bool SameDrawing(const DrawList& other) const;

    const std::vector<DrawVertex>& Vertices() const { return vertices_; }
    const std::vector<int>& Indices() const { return indices_; }
    const std::vector<DrawBatch>& Batches() const { return batches_; }
    int WorldSubmitted() const { return static_cast<int>(world_.size()); }
    int WorldDrawn() const { return worldDrawn_; }

private:
    struct UiCommand {
        const Texture* texture;
        int firstVertex, vertexCount, firstIndex, indexCount;
        int clip;  // index into clips_, -1 for none
    };
    void EmitBatch(const Texture* texture, int clip, int indexCount);
    void AppendUi(const Texture* texture, const DrawVertex* v, int nv, const int* idx, int ni);

    CameraView camera_;
    std::vector<WorldItem> world_;
    std::vector<DrawVertex> uiVertices_;
    std::vector<int> uiIndices_;
    std::vector<UiCommand> ui_;
    std::vector<RectF> clips_;  // y down
    std::vector<int> clipStack_;

    struct SortKey {
        std::uint64_t key;
        std::uint32_t index;
    };
    std::vector<SortKey> keys_;
    std::vector<float> cornerScratch_;
    std::vector<DrawVertex> vertices_;
    std::vector<int> indices_;
    std::vector<DrawBatch> batches_;
    int worldDrawn_ = 0;
};

}  // namespace engine
