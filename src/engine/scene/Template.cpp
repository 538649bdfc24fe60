/*
 * Builds a detached prototype tree from JSON text. References between objects are set in a second
 * pass, because a path can name an object that comes later in the text.
 */
#include "engine/scene/Template.h"

#include "engine/core/ResourceStore.h"
#include "engine/scene/SceneBuild.h"

namespace engine {

Template::~Template() = default;

std::unique_ptr<Template> Template::Parse(std::string_view jsonText, std::string name, ResourceStore* store) {
    Json node;
    try {
        node = Json::parse(jsonText);
    } catch (const Json::parse_error& e) {
        throw LoadError("template " + name + ": not valid JSON: " + e.what());
    }
    build::Context ctx;
    ctx.file = "template " + name;
    ctx.resources = store;
    std::unique_ptr<GameObject> root = build::BuildObject(node, ctx, "");
    GameObject* r = root.get();
    // Paths inside a template are relative to its root ("." is the root itself).
    build::ResolveFixups(ctx, [r](const std::string& path) { return r->Find(path); });
    // The constructor is private, so std::make_unique could not call it.
    std::unique_ptr<Template> t(new Template());
    t->name_ = std::move(name);
    t->root_ = std::move(root);
    return t;
}

}  // namespace engine
