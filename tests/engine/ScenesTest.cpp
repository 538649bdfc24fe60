/*
 * Loads scenes and templates from JSON held in memory and checks the objects that result: field
 * values, references between objects, overrides, scene changes and error messages. Holder has a
 * field of nearly every kind the visitor reads, Seeker records what its hooks saw, and MemoryStore
 * supplies the texts and parsed templates. The fixture connects the store to the world before a
 * test loads anything. References are written as paths and become handles once the objects exist,
 * so they may point to objects listed later.
 */
#include <gtest/gtest.h>

#include <map>

#include "engine/core/ResourceStore.h"
#include "engine/scene/Fields.h"
#include "engine/scene/Registry.h"
#include "engine/scene/Template.h"
#include "engine/scene/World.h"

using namespace engine;

namespace {

// A record read the way the configuration records are (nlohmann from_json).
struct Record {
    int attack = 0;
    float frozen = 0;
    std::string name;
};
// A missing key writes the default instead of leaving the field alone, so reading a partial record
// resets the rest of it.
void from_json(const Json& j, Record& r) {
    r.attack = j.value("attack", 0);
    r.frozen = j.value("frozen", 0.0f);
    r.name = j.value("name", std::string());
}

// The gap at 1 matters: a scene's 2 must arrive as the value of Angry, not as a position in the
// list.
enum class Mood { Calm = 0, Angry = 2 };

// A plain struct with its own Fields, not a component, which lets a vector of them be read as a
// list of JSON objects.
struct Key {
    float time = 0;
    Vec2 offset;
    void Fields(FieldVisitor& v) {
        v("time", time);
        v("offset", offset);
    }
};

class Holder : public Component {
public:
    int count = 1;
    float speed = 8;
    bool flag = false;
    std::string text;
    Vec3 point;
    Color tint;
    Mood mood = Mood::Calm;
    Handle<GameObject> target;
    Handle<Holder> peer;
    std::vector<Handle<GameObject>> list;
    std::vector<Vec3> points;
    std::vector<Key> keys;
    Record skilldata;
    // Not owned; it points at a template kept by the store.
    const Template* spawn = nullptr;
    std::vector<std::string>* awakeLog = nullptr;

    // The names given here are the keys a scene may use. A key that is not among them, such as
    // "cuont", makes loading fail.
    void Fields(FieldVisitor& v) override {
        v("count", count);
        v("speed", speed);
        v("flag", flag);
        v("text", text);
        v("point", point);
        v("tint", tint);
        v("mood", mood);
        v("target", target);
        v("peer", peer);
        v("list", list);
        v("points", points);
        v("keys", keys);
        v("skilldata", skilldata);
        v("spawn", spawn);
    }
};
// Makes the class known by name, so that "type": "Holder" in a scene can create it.
BW_COMPONENT(Holder);

// Records whether the object tagged "Player" existed at its Awake.
class Seeker : public Component {
public:
    // Static, because the loader creates the components and some are destroyed before the test
    // looks. They outlast a test as well, so SetUp has to reset them.
    static inline bool foundPlayer = false;
    static inline std::vector<std::string> destroyed;
    std::string id;
    void Fields(FieldVisitor& v) override { v("id", id); }
    // Each Awake overwrites the flag, so it shows what the last Seeker to wake has seen.
    void Awake() override { foundPlayer = GetWorld()->FindWithTag("Player") != nullptr; }
    void OnDestroy() override { destroyed.push_back(id); }
};
BW_COMPONENT(Seeker);

class MemoryStore : public ResourceStore {
public:
    // std::less<> allows a lookup by string_view without building a std::string first.
    std::map<std::string, std::string, std::less<>> texts;
    std::map<std::string, std::unique_ptr<Template>, std::less<>> templates;

    AssetKind Kind(std::string_view path) const override {
        if (!texts.count(path)) return AssetKind::None;
        return path.starts_with("Prefabs/") ? AssetKind::Template : AssetKind::Text;
    }
    std::optional<std::string> ReadText(std::string_view path) const override {
        auto it = texts.find(path);
        if (it == texts.end()) return std::nullopt;
        return it->second;
    }
    const Sprite* LoadSprite(std::string_view) override { return nullptr; }
    // Each template is parsed once and then kept, so the same path gives the same pointer and a
    // later change to its text has no effect. The unique_ptr keeps the address steady however the
    // map grows.
    const Template* LoadTemplate(std::string_view path) override {
        auto it = templates.find(path);
        if (it != templates.end()) return it->second.get();
        if (Kind(path) != AssetKind::Template) return nullptr;
        // The store passes itself to Parse, so a template can refer to resources of its own.
        auto t = Template::Parse(texts.at(std::string(path)), std::string(path), this);
        return templates.emplace(std::string(path), std::move(t)).first->second.get();
    }
};

class Scenes : public ::testing::Test {
protected:
    void SetUp() override {
        world.SetResources(&store);
        Seeker::foundPlayer = false;
        Seeker::destroyed.clear();
        // In a template's references "." is the object itself and "HurtText" a child, both
        // relative to the template's root.
        store.texts["Prefabs/Effect"] = R"({
            "name": "Effect", "tag": "YuJianShu", "scale": [2, 2],
            "components": [{"type": "Holder", "count": 3, "skilldata": {"attack": 5, "frozen": 1.5},
                            "target": "HurtText", "peer": ".", "list": [".", "HurtText"]}],
            "children": [{"name": "HurtText", "active": false,
                          "components": [{"type": "Holder", "text": "0"}]}]
        })";
    }
    // Declared before the world and so destroyed after it, because the world uses the store by
    // pointer and components point at its templates.
    MemoryStore store;
    World world;
};

TEST_F(Scenes, SceneReferencesAndValuesResolve) {
    // Director comes first yet refers to Canvas and its Panel, so references can only be resolved
    // after the whole scene is built. The empty string in the list stands for no object but keeps
    // its place.
    store.texts["scenes/Main"] = R"({"objects": [
        {"name": "Director", "components": [{"type": "Holder",
            "count": 7, "speed": 2.5, "flag": true, "text": "第1波", "point": [1, 2],
            "tint": "#d9a441", "mood": 2,
            "target": "Canvas/Panel", "peer": "Canvas/Panel", "list": ["Canvas", "Canvas/Panel", ""],
            "points": [[1, 0, 0], [0, 1, 0]], "keys": [{"time": 0.5, "offset": [0, 0.6]}],
            "skilldata": {"attack": 12, "name": "剑"}, "spawn": "Prefabs/Effect"}]},
        {"name": "Canvas", "children": [{"name": "Panel", "components": [{"type": "Holder"}]}]}
    ]})";
    world.LoadSceneNow("Main");
    EXPECT_EQ(world.ActiveSceneName(), "Main");
    Holder* h = world.Find("Director")->GetComponent<Holder>();
    GameObject* panel = world.Find("Canvas/Panel");
    ASSERT_NE(h, nullptr);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(h->count, 7);
    EXPECT_FLOAT_EQ(h->speed, 2.5f);
    EXPECT_TRUE(h->flag);
    EXPECT_EQ(h->text, "第1波");
    // The scene gives two numbers, and z is filled in as 0.
    EXPECT_EQ(h->point, (Vec3{1, 2, 0}));
    // 0xd9 is 217, so the red channel is 217 / 255, about 0.851.
    EXPECT_NEAR(h->tint.r, 0xd9 / 255.0f, 1e-6);
    EXPECT_EQ(h->mood, Mood::Angry);
    EXPECT_EQ(h->target.Get(), panel);
    // A component reference is written as its object's path and finds the component of the
    // handle's type there.
    EXPECT_EQ(h->peer.Get(), panel->GetComponent<Holder>());
    ASSERT_EQ(h->list.size(), 3u);
    EXPECT_EQ(h->list[0].Get(), world.Find("Canvas"));
    EXPECT_EQ(h->list[1].Get(), panel);
    EXPECT_FALSE(h->list[2]);
    ASSERT_EQ(h->keys.size(), 1u);
    EXPECT_FLOAT_EQ(h->keys[0].offset.y, 0.6f);
    EXPECT_EQ(h->skilldata.attack, 12);
    EXPECT_EQ(h->skilldata.name, "剑");
    // Comparing pointers works because the store hands out one template per path.
    EXPECT_EQ(h->spawn, store.LoadTemplate("Prefabs/Effect"));
}

TEST_F(Scenes, TemplateInstancesCopyTheTemplateValuesAndTheirOwnReferences) {
    const Template* t = store.LoadTemplate("Prefabs/Effect");
    ASSERT_NE(t, nullptr);
    GameObject* a = world.Instantiate(t, {3, 4, 0}, 90);
    GameObject* b = world.Instantiate(t, {0, 0, 0});
    Holder* ha = a->GetComponent<Holder>();
    EXPECT_EQ(a->Tag(), "YuJianShu");
    EXPECT_EQ(a->transform().Position(), (Vec3{3, 4, 0}));
    EXPECT_FLOAT_EQ(a->transform().Rotation(), 90);
    // The template gives two numbers; a missing z becomes 1 for a scale, where for a point it
    // becomes 0.
    EXPECT_EQ(a->transform().LocalScale(), (Vec3{2, 2, 1}));
    EXPECT_EQ(ha->count, 3);
    EXPECT_EQ(ha->skilldata.attack, 5);
    EXPECT_FLOAT_EQ(ha->skilldata.frozen, 1.5f);  // a template value no initialisation touches
    // References inside the template point into each copy.
    EXPECT_EQ(ha->target.Get(), a->Find("HurtText"));
    EXPECT_EQ(ha->peer.Get(), ha);
    EXPECT_EQ(ha->list[0].Get(), a);
    EXPECT_FALSE(a->Find("HurtText")->ActiveSelf());
    // Changing one copy leaves the template and the other copy alone.
    ha->skilldata.attack = 99;
    EXPECT_EQ(b->GetComponent<Holder>()->skilldata.attack, 5);
    // A third instance, made after the change, shows that the template itself still holds 5.
    EXPECT_EQ(world.Instantiate(t)->GetComponent<Holder>()->skilldata.attack, 5);

    // A copy of a live object takes its current values; outside references stay.
    GameObject* outside = world.CreateObject("outside");
    // Changed on the live object only, so the clone below must read the object, not its template.
    ha->list.push_back(outside);
    GameObject* c = world.Instantiate(*a);
    Holder* hc = c->GetComponent<Holder>();
    EXPECT_EQ(hc->skilldata.attack, 99);
    // References within the copied tree move to the clone's own child, while the one to the
    // outside object is kept as it is.
    EXPECT_EQ(hc->target.Get(), c->Find("HurtText"));
    EXPECT_EQ(hc->list.back().Get(), outside);
    EXPECT_EQ(c->transform().Position(), a->transform().Position());
}

TEST_F(Scenes, SceneChangeKeepsPersistentObjectsAndBuildsEverythingBeforeAwake) {
    store.texts["scenes/login"] = R"({"objects": [
        {"name": "Music", "persistent": true, "components": [{"type": "Seeker", "id": "music"}]},
        {"name": "Login", "components": [{"type": "Seeker", "id": "login"}]}
    ]})";
    store.texts["scenes/Fight"] = R"({"objects": [
        {"name": "Director", "components": [{"type": "Seeker", "id": "director"},
                                            {"type": "Holder", "target": "Music"}]},
        {"name": "Hero", "tag": "Player"}
    ]})";
    world.LoadSceneNow("login");
    // Taken before the change of scene, so it shows that the very same object survives and not a
    // new one of the same name.
    Handle<GameObject> music(world.Find("Music"));
    world.Frame(0.02f);
    world.LoadScene("Fight");
    EXPECT_EQ(world.ActiveSceneName(), "login");  // at the end of the frame
    // LoadScene only asks for the change; this frame carries it out.
    world.Frame(0.02f);
    EXPECT_EQ(world.ActiveSceneName(), "Fight");
    EXPECT_TRUE(music);
    EXPECT_EQ(world.Find("Login"), nullptr);
    // Music's Seeker is missing from the list because its object is persistent.
    EXPECT_EQ(Seeker::destroyed, (std::vector<std::string>{"login"}));
    EXPECT_TRUE(Seeker::foundPlayer);  // the director's Awake saw the hero listed after it
    // The new scene has no Music of its own, so the path finds the object kept from the scene
    // before.
    EXPECT_EQ(world.Find("Director")->GetComponent<Holder>()->target.Get(), music.Get());
}

TEST_F(Scenes, TemplateNodeInASceneTakesOverrides) {
    store.texts["scenes/S"] = R"({"objects": [
        {"name": "Boss", "template": "Prefabs/Effect", "position": [5, 0, 0],
         "components": [{"type": "Holder", "count": 9}, {"type": "Seeker", "id": "added"}]}
    ]})";
    world.LoadSceneNow("S");
    GameObject* boss = world.Find("Boss");
    ASSERT_NE(boss, nullptr);
    EXPECT_EQ(boss->GetComponents<Holder>().size(), 1u);
    EXPECT_EQ(boss->GetComponent<Holder>()->count, 9);
    EXPECT_EQ(boss->GetComponent<Holder>()->skilldata.attack, 5);
    EXPECT_NE(boss->GetComponent<Seeker>(), nullptr);
    EXPECT_EQ(boss->GetComponent<Holder>()->target.Get(), boss->Find("HurtText"));
}

TEST_F(Scenes, BadFilesGiveErrorsThatNameThePlace) {
    struct Case {
        const char* scene;
        std::vector<const char*> mentions;
    };
    // Each case pairs a faulty scene with pieces of text the message must contain, chiefly the
    // object's path, the field and the offending value. In the case with peer "B" the object
    // exists but has no Holder, so the message must speak of a component.
    const Case cases[] = {
        {R"({"objects": [{"name": "A", "components": [{"type": "Nope"}]}]})", {"scene Bad", "A", "Nope"}},
        {R"({"objects": [{"name": "A", "components": [{"type": "Holder", "cuont": 1}]}]})",
         {"scene Bad", "A", "Holder", "cuont"}},
        {R"({"objects": [{"name": "A", "components": [{"type": "Holder", "count": "three"}]}]})",
         {"A", "Holder.count", "integer"}},
        {R"({"objects": [{"name": "A", "children": [{"name": "B",
            "components": [{"type": "Holder", "target": "A/C"}]}]}]})",
         {"A/B", "Holder.target", "A/C"}},
        {R"({"objects": [{"name": "A", "components": [{"type": "Holder", "peer": "B"}]}, {"name": "B"}]})",
         {"Holder.peer", "\"B\"", "component"}},
        {R"({"objects": [{"name": "A", "colour": 1}]})", {"A", "colour"}},
        {R"({"objects": [{"name": "A", "template": "Prefabs/None"}]})", {"A", "Prefabs/None"}},
        {R"({"objects": [{"name": "A", "components": [{"type": "Holder", "tint": "#12"}]}]})", {"Holder.tint"}},
        {R"({"objects": [)", {"scene Bad", "JSON"}},
    };
    for (const Case& c : cases) {
        // The same name is used for each case, which works because the scene's text is read again
        // on every load.
        store.texts["scenes/Bad"] = c.scene;
        // Stays empty if nothing is thrown, and the assertion below then fails and prints the
        // scene.
        std::string message;
        try {
            world.LoadSceneNow("Bad");
        } catch (const LoadError& e) {
            message = e.what();
        }
        ASSERT_FALSE(message.empty()) << c.scene;
        for (const char* m : c.mentions) EXPECT_NE(message.find(m), std::string::npos) << message << " / " << m;
    }
    std::string missing;
    try {
        // A scene that does not exist raises the same LoadError as a faulty one.
        world.LoadSceneNow("NoSuchScene");
    } catch (const LoadError& e) {
        missing = e.what();
    }
    EXPECT_NE(missing.find("NoSuchScene"), std::string::npos);
}

}  // namespace
