#pragma once
#include <memory>
#include <string>
#include <string_view>

#include "engine/scene/GameObject.h"

namespace engine {

class ResourceStore;

// An object tree read from assets/Prefabs/NAME.json (the same object format
// as a scene's objects). It holds a prototype outside any world; Instantiate
// copies the prototype, with every component's field values.
class Template {
public:
    // Throws LoadError naming `name`, the object path, the component and the field.
    // Resources named inside (sprites, nested templates) come from `store`
    // (none: they cannot be named).
    static std::unique_ptr<Template> Parse(std::string_view jsonText, std::string name, ResourceStore* store = nullptr);
    ~Template();

    const std::string& Name() const { return name_; }
    const GameObject& Root() const { return *root_; }

private:
    Template() = default;
    std::string name_;
    std::unique_ptr<GameObject> root_;
};

}  // namespace engine
