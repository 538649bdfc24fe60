#pragma once
#include <cstdint>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

class FieldVisitor;
class NavObstacle;

// A square grid of walkable nodes around a centre. Scan marks the nodes under
// NavObstacle areas as blocked. Set the centre, then scan again, to move it.
struct GridGraph {
    Vec3 center;
    int width = 120;        // nodes along x
    int depth = 120;        // nodes along y
    float nodeSize = 1.0f;  // world units per node

    void Fields(FieldVisitor& v);
    void SetCenter(Vec3 c) { center = c; }
    // Marks the nodes under the given obstacles as blocked; the scan is
    // known by `newVersion` from then on (Navigation::NextGraphVersion).
    void Scan(const std::vector<NavObstacle*>& obstacles, std::uint32_t newVersion);

    // Filled by a scan.
    std::vector<std::uint8_t> walkable;  // width * depth, row by row from the lower left
    int blockedCount = 0;
    std::uint32_t version = 0;  // a new one with every scan, unique in its world

    bool Scanned() const { return !walkable.empty(); }
    // The node under a world point, or -1 outside the grid.
    int NodeAt(Vec2 p) const;
    Vec2 NodeCenter(int node) const;
    bool Walkable(int node) const { return node >= 0 && walkable[node] != 0; }
    // Whether the node under a world point is blocked (outside the grid: not).
    bool BlockedAt(Vec2 p) const {
        const int node = NodeAt(p);
        return node >= 0 && !Walkable(node);
    }
};

}  // namespace engine
