/*
 * Builds detached object trees from JSON or from an existing tree, and writes a component's fields
 * back to JSON. BuildObject makes parents before children, fills fields through JsonReader and
 * leaves object references in ctx.fixups; ResolveFixups sets them, so it must run after the whole
 * tree stands and before a waiting field is freed or moved. Cloning also takes two steps:
 * CloneNode makes the objects and components, then CloneTree copies the fields and turns
 * references towards the new copies. Bad input throws a LoadError.
 */
#include "engine/scene/SceneBuild.h"

#include <algorithm>
#include <set>
#include <unordered_map>

#include "engine/core/ResourceStore.h"
#include "engine/scene/Registry.h"
#include "engine/scene/Template.h"
#include "engine/scene/World.h"

namespace engine::build {

namespace {

// Serves as visitor and reader at once: Visit looks a field up by name and hands this same object
// to the type's read function. It holds obj and ctx by reference, so both must outlive it.
class JsonReader final : public FieldVisitor, public FieldReader {
public:
    JsonReader(const Json& obj, Context& ctx, std::string where) : obj_(obj), ctx_(ctx), where_(std::move(where)) {}

    void Visit(std::string_view name, void* field, const FieldType& type) override {
        auto it = obj_.find(name);
        // A field absent from the JSON keeps its value, be it the constructor's or the one cloned
        // from a template.
        if (it == obj_.end()) return;
        seen_.insert(std::string(name));
        std::string saved = field_;
        field_ = std::string(name);
        type.read(field, *it, *this);
        // Without putting the old name back, CheckUnknown would blame the last field read for an
        // unknown key.
        field_ = saved;
    }

    void DeferObjectRef(const std::string& path, std::function<bool(GameObject*)> set, const char* wanted) override {
        // Where() is stored as text now, since this reader is gone by the time the fixup runs. set
        // holds the field's address, so the field has to stay in place until then.
        ctx_.fixups.push_back({path, std::move(set), wanted, Where()});
    }
    const Sprite* LoadSprite(const std::string& path) override {
        ResourceStore* store = ctx_.resources;
        const Sprite* s = store ? store->LoadSprite(path) : nullptr;
        if (!s) Fail("no picture at \"" + path + "\"");
        return s;
    }
    const Template* LoadTemplate(const std::string& path) override {
        ResourceStore* store = ctx_.resources;
        const Template* t = store ? store->LoadTemplate(path) : nullptr;
        if (!t) {
            std::string why = store ? store->TemplateError(path) : std::string();
            Fail(why.empty() ? "no template at \"" + path + "\""
                             : "the template \"" + path + "\" cannot be read: " + why);
        }
        return t;
    }
    void ReadStruct(const Json& j, const std::function<void(FieldVisitor&)>& fields) override {
        // The nested reader starts from this one's place, so a bad Speed inside Stats is reported
        // under "Stats.Speed". It has no reserved keys, as "type" and "enabled" belong to the
        // component entry.
        JsonReader sub(j, ctx_, Where());
        fields(sub);
        sub.CheckUnknown({});
    }

    void CheckUnknown(const std::vector<std::string>& reserved) {
        for (auto it = obj_.begin(); it != obj_.end(); ++it) {
            if (seen_.count(it.key())) continue;
            if (std::find(reserved.begin(), reserved.end(), it.key()) != reserved.end()) continue;
            throw LoadError(Where() + ": unknown field \"" + it.key() + "\"");
        }
    }

    std::string Where() const override { return field_.empty() ? where_ : where_ + "." + field_; }

private:
    const Json& obj_;
    Context& ctx_;
    std::string where_;
    std::string field_;
    std::set<std::string> seen_;
};

// Records field addresses and types in visiting order and drops the names. CloneTree pairs the
// lists of two components by index, so Fields must visit the same fields in the same order for
// both.
class Collect final : public FieldVisitor {
public:
    std::vector<std::pair<void*, const FieldType*>> fields;
    void Visit(std::string_view, void* field, const FieldType& type) override { fields.push_back({field, &type}); }
};

class MapCopier final : public FieldCopier {
public:
    explicit MapCopier(const std::unordered_map<const Object*, Object*>& map) : map_(map) {}
    Object* Remap(Object* original) override {
        auto it = map_.find(original);
        // An object outside the copied tree, or a component that keep left out, is not in the map,
        // so the copied handle still refers to the original.
        return it == map_.end() ? original : it->second;
    }

private:
    const std::unordered_map<const Object*, Object*>& map_;
};

class JsonWriter final : public FieldVisitor, public FieldWriter {
public:
    Json out = Json::object();
    void Visit(std::string_view name, void* field, const FieldType& type) override {
        Json j;
        type.write(field, j, *this);
        out[std::string(name)] = std::move(j);
    }
    std::string PathOf(const GameObject* obj) override { return obj ? obj->Path() : std::string(); }
    std::string PathOf(const Sprite*) override { return std::string(); }
    std::string PathOf(const Template* t) override;
    Json WriteStruct(const std::function<void(FieldVisitor&)>& fields) override {
        JsonWriter sub;
        fields(sub);
        return sub.out;
    }
};

std::string JsonWriter::PathOf(const Template* t) { return t ? t->Name() : std::string(); }

// BuildObject rejects a key that is missing here, so a new object key has to be added to this list
// as well as to the code that reads it.
const std::vector<std::string> kObjectKeys = {"name",  "tag",        "active",   "position",   "rotation",
                                              "scale", "persistent", "template", "components", "children"};

std::string JoinPath(const std::string& parent, const std::string& name) {
    return parent.empty() ? name : parent + "/" + name;
}

// Starts from the object's present values, so on a template instance a missing key keeps what the
// template had. persistent starts as false and is noted in ctx, not set on the object.
void ApplyObjectKeys(GameObject& obj, const Json& node, Context& ctx, const std::string& where) {
    JsonReader r(node, ctx, where);
    std::string tag = obj.Tag();
    bool active = obj.ActiveSelf();
    bool persistent = false;
    Vec3 pos = obj.transform().LocalPosition();
    float rot = obj.transform().LocalRotation();
    Vec3 scale = obj.transform().LocalScale();
    r("tag", tag);
    r("active", active);
    r("position", pos);
    r("rotation", rot);
    r("scale", scale);
    r("persistent", persistent);
    // Two numbers leave z as it was: [2, 2] over a template's (3, 3, 3) would give (2, 2, 3), and
    // this makes it (2, 2, 1).
    if (node.contains("scale") && node["scale"].is_array() && node["scale"].size() == 2) scale.z = 1;
    obj.SetTag(tag);
    obj.SetActive(active);
    obj.transform().SetLocalPosition(pos);
    obj.transform().SetLocalRotation(rot);
    obj.transform().SetLocalScale(scale);
    if (persistent) ctx.persistent.push_back(&obj);
}

}  // namespace

// The check for unknown keys comes after Fields, since it depends on the names that Fields has
// asked for; reserved lists the keys the caller reads itself.
void ReadFields(Component& c, const Json& entry, Context& ctx, const std::string& where,
                const std::vector<std::string>& reserved) {
    JsonReader r(entry, ctx, where);
    c.Fields(r);
    r.CheckUnknown(reserved);
}

Json WriteFields(Component& c) {
    JsonWriter w;
    c.Fields(w);
    return w.out;
}

// Returns a detached tree that the caller owns. When it throws, the part already built is deleted,
// so ctx, whose fixups and persistent list may point into it, must not be used further.
std::unique_ptr<GameObject> BuildObject(const Json& node, Context& ctx, const std::string& parentPath) {
    if (!node.is_object())
        throw LoadError(ctx.file + ": " + (parentPath.empty() ? "an object" : parentPath + ": a child") +
                        " must be a JSON object");
    std::string name = node.value("name", std::string());
    if (node.contains("name") && !node["name"].is_string())
        throw LoadError(ctx.file + ": " + JoinPath(parentPath, "?") + ": name must be a text");
    std::string path = JoinPath(parentPath, name.empty() ? "GameObject" : name);
    std::string where = ctx.file + ": " + path;
    for (auto it = node.begin(); it != node.end(); ++it)
        if (std::find(kObjectKeys.begin(), kObjectKeys.end(), it.key()) == kObjectKeys.end())
            throw LoadError(where + ": unknown key \"" + it.key() + "\"");

    std::unique_ptr<GameObject> obj;
    if (node.contains("template")) {
        if (!node["template"].is_string()) throw LoadError(where + ": template must be a resource path");
        std::string tpath = node["template"].get<std::string>();
        const Template* t = ctx.resources ? ctx.resources->LoadTemplate(tpath) : nullptr;
        if (!t) {
            std::string why = ctx.resources ? ctx.resources->TemplateError(tpath) : std::string();
            if (why.empty()) throw LoadError(where + ": no template at \"" + tpath + "\"");
            throw LoadError(where + ": the template \"" + tpath + "\" cannot be read: " + why);
        }
        obj = CloneTree(t->Root());
        if (!name.empty()) obj->SetName(name);
    } else {
        obj = World::NewDetached(name.empty() ? "GameObject" : name);
    }
    ApplyObjectKeys(*obj, node, ctx, where);

    if (node.contains("components")) {
        const Json& comps = node["components"];
        if (!comps.is_array()) throw LoadError(where + ": components must be a list");
        // Listed before the loop, so components added by the loop are not reused: two entries of
        // one type on a plain object make two components.
        std::vector<Component*> fromTemplate;
        for (const auto& c : obj->Components()) fromTemplate.push_back(c.get());
        for (const Json& entry : comps) {
            if (!entry.is_object() || !entry.contains("type") || !entry["type"].is_string())
                throw LoadError(where + ": each component needs a \"type\" text");
            std::string type = entry["type"].get<std::string>();
            const Registry::Entry* reg = Registry::Find(type);
            if (!reg) throw LoadError(where + ": unknown component type \"" + type + "\"");
            // A template instance's own component of that type takes the values;
            // otherwise the component is added.
            Component* target = nullptr;
            for (auto& c : fromTemplate)
                if (c && std::type_index(typeid(*c)) == reg->type) {
                    target = c;
                    // Each template component takes one entry: with one of a type in the template
                    // and two entries, the first changes it and the second adds another.
                    c = nullptr;
                    break;
                }
            if (!target) target = obj->Attach(reg->make());
            std::string cwhere = where + ": " + type;
            if (entry.contains("enabled")) {
                if (!entry["enabled"].is_boolean()) throw LoadError(cwhere + ".enabled: expected true or false");
                target->SetEnabled(entry["enabled"].get<bool>());
            }
            ReadFields(*target, entry, ctx, cwhere, {"type", "enabled"});
        }
    }
    if (node.contains("children")) {
        const Json& kids = node["children"];
        if (!kids.is_array()) throw LoadError(where + ": children must be a list");
        for (const Json& k : kids) {
            std::unique_ptr<GameObject> child = BuildObject(k, ctx, path);
            // A detached parent deletes its children in its destructor, so ownership passes to it
            // here.
            child.release()->transform().SetParent(obj.get(), false);
        }
    }
    return obj;
}

// Runs after the build because a reference may name an object that comes later in the file. An
// empty path passes nullptr to set, which clears the handle.
void ResolveFixups(Context& ctx, const std::function<GameObject*(const std::string&)>& find) {
    for (Fixup& f : ctx.fixups) {
        GameObject* obj = nullptr;
        if (!f.path.empty()) {
            obj = find(f.path);
            if (!obj) throw LoadError(f.where + ": no object at \"" + f.path + "\"");
        }
        if (!f.set(obj))
            throw LoadError(f.where + ": the object at \"" + f.path + "\" is not " + f.wanted + " of the wanted type");
    }
    ctx.fixups.clear();
}

namespace {
// Copies names, tags, flags and transforms, but no component fields: a handle may refer to an
// object not cloned yet, so map must be complete first. pairs lists the components whose fields
// CloneTree still has to copy.
std::unique_ptr<GameObject> CloneNode(const GameObject& src, std::unordered_map<const Object*, Object*>& map,
                                      std::vector<std::pair<Component*, Component*>>& pairs,
                                      const std::function<bool(const Component&)>* keep) {
    auto obj = World::NewDetached(src.Name());
    obj->SetTag(src.Tag());
    obj->SetActive(src.ActiveSelf());
    Transform& t = obj->transform();
    t.SetLocalPosition(src.transform().LocalPosition());
    t.SetLocalRotation(src.transform().LocalRotation());
    t.SetLocalScale(src.transform().LocalScale());
    map[&src] = obj.get();
    for (const auto& c : src.Components()) {
        // Skipped before the registry lookup, so a component that keep rejects need not be
        // registered.
        if (keep && !(*keep)(*c)) continue;
        const Component& original = *c;
        const Registry::Entry* reg = Registry::Find(std::type_index(typeid(original)));
        if (!reg)
            throw LoadError("cannot copy " + src.Path() + ": its component " + typeid(original).name() +
                            " is not registered (BW_COMPONENT)");
        std::unique_ptr<Component> copy = reg->make();
        copy->SetEnabled(c->Enabled());
        Component* dst = obj->Attach(std::move(copy));
        map[c.get()] = dst;
        pairs.push_back({c.get(), dst});
    }
    for (GameObject* child : src.transform().Children()) {
        auto kid = CloneNode(*child, map, pairs, keep);
        kid.release()->transform().SetParent(obj.get(), false);
    }
    return obj;
}
}  // namespace

std::unique_ptr<GameObject> CloneTree(const GameObject& src) { return CloneTree(src, nullptr); }

std::unique_ptr<GameObject> CloneTree(const GameObject& src, const std::function<bool(const Component&)>& keep) {
    std::unordered_map<const Object*, Object*> map;
    std::vector<std::pair<Component*, Component*>> pairs;
    auto root = CloneNode(src, map, pairs, keep ? &keep : nullptr);
    MapCopier copier(map);
    for (auto& [from, to] : pairs) {
        Collect s, d;
        from->Fields(s);
        to->Fields(d);
        size_t n = std::min(s.fields.size(), d.fields.size());
        for (size_t i = 0; i < n; ++i) d.fields[i].second->copy(d.fields[i].first, s.fields[i].first, copier);
    }
    return root;
}

}  // namespace engine::build
