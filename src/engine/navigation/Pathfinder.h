#pragma once
#include <vector>

#include "engine/navigation/GridGraph.h"
#include "engine/scene/Component.h"

namespace engine {

// The path-finding system of a scene: its graphs. It scans when it is first
// shown; Scan() scans every graph again.
class Pathfinder : public Component {
public:
    std::vector<GridGraph> graphs{GridGraph{}};

    void Fields(FieldVisitor& v) override;
    void Scan();
    GridGraph* FirstGraph() { return graphs.empty() ? nullptr : &graphs.front(); }

protected:
    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace engine
