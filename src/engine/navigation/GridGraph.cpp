/*
 * Maps world points to grid nodes and back, and marks the nodes that obstacles block. Scan fills
 * walkable, and NodeAt gives -1 until it has run. The methods share one origin, the center minus
 * half the grid's extent, so after a change to center, width, depth or nodeSize the marks fit the
 * ground again only once Scan has run.
 */
#include "engine/navigation/GridGraph.h"

#include <algorithm>
#include <cmath>

#include "engine/navigation/NavObstacle.h"
#include "engine/scene/Fields.h"
#include "engine/scene/Transform.h"

namespace engine {

void GridGraph::Fields(FieldVisitor& v) {
    v("center", center);
    v("width", width);
    v("depth", depth);
    v("nodeSize", nodeSize);
}

int GridGraph::NodeAt(Vec2 p) const {
    if (!Scanned()) return -1;
    float ox = center.x - width * nodeSize * 0.5f, oy = center.y - depth * nodeSize * 0.5f;
    // Floored before the range test: a cast alone would turn -0.3 into 0 and take a point just
    // left of the grid for column 0.
    float fx = std::floor((p.x - ox) / nodeSize), fy = std::floor((p.y - oy) / nodeSize);
    if (fx < 0 || fy < 0 || fx >= width || fy >= depth) return -1;
    return static_cast<int>(fy) * width + static_cast<int>(fx);
}

Vec2 GridGraph::NodeCenter(int node) const {
    float ox = center.x - width * nodeSize * 0.5f, oy = center.y - depth * nodeSize * 0.5f;
    return {ox + (node % width + 0.5f) * nodeSize, oy + (node / width + 0.5f) * nodeSize};
}

void GridGraph::Scan(const std::vector<NavObstacle*>& obstacles, std::uint32_t newVersion) {
    width = std::max(1, width);
    depth = std::max(1, depth);
    if (nodeSize <= 0) nodeSize = 1;
    walkable.assign(static_cast<size_t>(width) * depth, 1);
    blockedCount = 0;
    for (NavObstacle* o : obstacles) {
        // The obstacle's box in the world, as its bounds.
        Matrix2D m = o->transform().WorldMatrix();
        Vec2 h = o->size * 0.5f;
        Vec2 corners[4] = {{-h.x, -h.y}, {h.x, -h.y}, {h.x, h.y}, {-h.x, h.y}};
        float minx = 1e30f, miny = 1e30f, maxx = -1e30f, maxy = -1e30f;
        for (Vec2 c : corners) {
            Vec2 w = m.Apply(c + o->offset);
            minx = std::min(minx, w.x);
            maxx = std::max(maxx, w.x);
            miny = std::min(miny, w.y);
            maxy = std::max(maxy, w.y);
        }
        float ox = center.x - width * nodeSize * 0.5f, oy = center.y - depth * nodeSize * 0.5f;
        // A node is blocked when its centre lies within the bounds. Bounds from 2.4 to 4.6 nodes
        // give ceil(1.9) = 2 and floor(4.1) = 4; bounds from 2.6 to 3.4 hold no centre, so first
        // passes last and nothing is marked.
        int x0 = std::max(0, static_cast<int>(std::ceil((minx - ox) / nodeSize - 0.5f)));
        int x1 = std::min(width - 1, static_cast<int>(std::floor((maxx - ox) / nodeSize - 0.5f)));
        int y0 = std::max(0, static_cast<int>(std::ceil((miny - oy) / nodeSize - 0.5f)));
        int y1 = std::min(depth - 1, static_cast<int>(std::floor((maxy - oy) / nodeSize - 0.5f)));
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                auto& w = walkable[static_cast<size_t>(y) * width + x];
                // Overlapping obstacles count a node once.
                if (w) {
                    w = 0;
                    ++blockedCount;
                }
            }
    }
    version = newVersion;
}

}  // namespace engine
