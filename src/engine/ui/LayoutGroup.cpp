/*
 * Places an object's children in a row, a column or a grid by rewriting their anchors and anchored
 * positions, which RectTransform::Layout later turns into places. Arrange first gives each child a
 * slot relative to the block's top-left corner, then may resize the group to fit the block, and
 * last aligns the block inside the padding. The resize has to come between the two, since the
 * alignment depends on the final size.
 */
#include "engine/ui/LayoutGroup.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/scene/GameObject.h"
#include "engine/scene/Registry.h"
#include "engine/scene/Transform.h"
#include "engine/ui/RectTransform.h"

namespace engine {

BW_COMPONENT_AS(engine::LayoutGroup, "LayoutGroup");

void LayoutGroup::Fields(FieldVisitor& v) {
    v("kind", kind);
    v("paddingLeft", paddingLeft);
    v("paddingRight", paddingRight);
    v("paddingTop", paddingTop);
    v("paddingBottom", paddingBottom);
    v("spacing", spacing);
    v("rowSpacing", rowSpacing);
    v("cellSize", cellSize);
    v("columns", columns);
    v("childAlignment", childAlignment);
    v("fitContent", fitContent);
}

bool LayoutGroup::Arrange() {
    RectTransform* self = gameObject().GetComponent<RectTransform>();
    if (!self) return false;
    std::vector<RectTransform*> items;
    for (GameObject* child : transform().Children()) {
        // Children that are off or about to be removed take no slot, so the others close the gap.
        if (!child->ActiveSelf() || child->RemovalPending()) continue;
        if (RectTransform* rt = child->GetComponent<RectTransform>()) items.push_back(rt);
    }
    // The alignment counts in threes, row by row: value 5 is column 2, row 1, the right end of the
    // middle row.
    const int column = static_cast<int>(childAlignment) % 3, row = static_cast<int>(childAlignment) / 3;
    auto fraction = [](int i) { return i * 0.5f; };  // start, middle, end

    // Each child is pinned to the group's top-left corner; x runs right, y down.
    struct Slot {
        float x, y, w, h;
    };
    std::vector<Slot> slots;
    float runW = 0, runH = 0;  // the block of children
    if (kind == LayoutKind::Grid) {
        const float innerW = self->Size().x - paddingLeft - paddingRight;
        // The last column needs no spacing after it, so one spacing is added to the width: 320
        // wide with cells of 100 and spacing 10 gives 330 / 110 = 3. A group narrower than one
        // cell still gets one column.
        int cols = columns > 0 ? columns
                               : std::max(1, static_cast<int>(std::floor((innerW + spacing) / (cellSize.x + spacing))));
        const int n = static_cast<int>(items.size());
        // Rounded up: 7 children in 3 columns take 3 rows.
        const int rows = (n + cols - 1) / cols;
        // Columns that no child reaches are dropped, so that two children in a five-column grid
        // are aligned as a block of two.
        cols = std::min(cols, std::max(1, n));
        for (int i = 0; i < n; ++i)
            slots.push_back(
                {(i % cols) * (cellSize.x + spacing), (i / cols) * (cellSize.y + rowSpacing), cellSize.x, cellSize.y});
        runW = n ? cols * cellSize.x + (cols - 1) * spacing : 0;
        runH = rows ? rows * cellSize.y + (rows - 1) * rowSpacing : 0;
    } else {
        float at = 0;
        for (RectTransform* rt : items) {
            // sizeDelta is the full size here, because the children end up with equal anchors
            // below.
            const float w = rt->sizeDelta.x, h = rt->sizeDelta.y;
            if (kind == LayoutKind::Horizontal) {
                slots.push_back({at, 0, w, h});
                at += w + spacing;
                runH = std::max(runH, h);
            } else {
                slots.push_back({0, at, w, h});
                at += h + spacing;
                runW = std::max(runW, w);
            }
        }
        // Every child added a spacing after itself, and the last one is taken off: two children of
        // 50 with spacing 10 reach 120, so the run is 110. With no children it is 0, not minus a
        // spacing.
        const float run = items.empty() ? 0 : at - spacing;
        (kind == LayoutKind::Horizontal ? runW : runH) = run;
    }

    bool resized = false;
    if (fitContent) {
        Vec2 size = self->Size();
        // A grid changes only its height, so the column count worked out from its width still
        // holds.
        if (kind == LayoutKind::Horizontal) size.x = paddingLeft + runW + paddingRight;
        else size.y = paddingTop + runH + paddingBottom;
        if (size.x != self->Size().x || size.y != self->Size().y) {
            self->SetSize(size);
            resized = true;
        }
    }

    // Read again, as SetSize may just have changed it.
    const Vec2 size = self->Size();
    const float innerW = size.x - paddingLeft - paddingRight, innerH = size.y - paddingTop - paddingBottom;
    // The free space may be negative: a run of 300 in 200, centred, starts at -50 and sticks out
    // equally on both sides.
    const float offX = paddingLeft + (innerW - runW) * fraction(column);
    const float offY = paddingTop + (innerH - runH) * fraction(row);
    for (std::size_t i = 0; i < items.size(); ++i) {
        RectTransform* rt = items[i];
        const Slot& s = slots[i];
        // Within a row (column), a smaller child sits by the cross alignment.
        float x = offX + s.x, y = offY + s.y;
        // This aligns the child within the block, which offY has already aligned: a child 60 high
        // in a row of 100 moves down 20 when centred.
        if (kind == LayoutKind::Horizontal) y += (runH - s.h) * fraction(row);
        if (kind == LayoutKind::Vertical) x += (runW - s.w) * fraction(column);
        rt->anchorMin = rt->anchorMax = {0, 1};
        if (kind == LayoutKind::Grid) rt->sizeDelta = cellSize;
        // From a top-left corner with y down to the pivot with y up: a 100 x 40 slot at (10, 20)
        // with a centred pivot gives (60, -40).
        rt->anchoredPosition = {x + rt->pivot.x * s.w, -(y + (1 - rt->pivot.y) * s.h)};
    }
    return resized;
}

}  // namespace engine
