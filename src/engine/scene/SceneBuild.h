#pragma once
// Building object trees from scene and template files, and copying trees.
// Used by World (scenes, Instantiate) and Template; not for game code.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/scene/Fields.h"

namespace engine {

class ResourceStore;

namespace build {

struct Fixup {
    std::string path;
    std::function<bool(GameObject*)> set;
    std::string wanted;
    std::string where;
};

struct Context {
    std::string file;  // "scene Fight", "template Prefabs/JingYan"
    ResourceStore* resources = nullptr;
    std::vector<Fixup> fixups;
    std::vector<GameObject*> persistent;  // objects marked to survive scene changes
};

// A detached object tree from one object node of a file. Throws LoadError.
std::unique_ptr<GameObject> BuildObject(const Json& node, Context& ctx, const std::string& parentPath);
// Sets every deferred reference; `find` turns a path into an object (nullptr
// when there is none). Throws LoadError for a path that finds nothing.
void ResolveFixups(Context& ctx, const std::function<GameObject*(const std::string&)>& find);
// A detached copy of a tree: objects, flags, local transforms, components and
// their fields; references into the tree point into the copy.
std::unique_ptr<GameObject> CloneTree(const GameObject& src);
// The same, keeping only the components `keep` accepts.
std::unique_ptr<GameObject> CloneTree(const GameObject& src, const std::function<bool(const Component&)>& keep);

// Reads one component's fields from its file entry (also used by tests).
void ReadFields(Component& c, const Json& entry, Context& ctx, const std::string& where,
                const std::vector<std::string>& reserved);
// Writes one component's fields (object references as paths from the root).
Json WriteFields(Component& c);

}  // namespace build
}  // namespace engine
