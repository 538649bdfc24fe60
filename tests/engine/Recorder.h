/*
 * Collects hook calls from all Recorder components into one shared journal, so a test can check
 * their order across objects. Entries read as label, colon, hook, such as "a:Awake". Nothing here
 * empties the journal, so entries stay until a caller clears them.
 */
#pragma once
// A component that writes down every hook it gets, for the world tests.
#include <string>
#include <vector>

#include "engine/physics/Physics.h"
#include "engine/scene/Fields.h"
#include "engine/scene/World.h"

namespace testing_support {

// Being inline, the function shares its one static vector among all source files that include the
// header.
inline std::vector<std::string>& Journal() {
    static std::vector<std::string> j;
    return j;
}

class Recorder : public engine::Component {
public:
    std::string label;
    void Note(const std::string& what) { Journal().push_back(label + ":" + what); }
    void Awake() override { Note("Awake"); }
    void OnEnable() override { Note("OnEnable"); }
    void Start() override { Note("Start"); }
    void Update() override { Note("Update"); }
    void FixedUpdate() override {
        if (noteFixed) Note("FixedUpdate");
    }
    void OnDisable() override { Note("OnDisable"); }
    void OnDestroy() override { Note("OnDestroy"); }
    void OnTriggerEnter(engine::TriggerArea& o) override { Note("Enter " + o.gameObject().Name()); }
    void OnTriggerStay(engine::TriggerArea& o) override {
        if (noteStay) Note("Stay " + o.gameObject().Name());
    }
    void OnTriggerExit(engine::TriggerArea& o) override { Note("Exit " + o.gameObject().Name()); }
    // Only the label can come from scene data; the two flags are set in code.
    void Fields(engine::FieldVisitor& v) override { v("label", label); }
    bool noteFixed = false;
    bool noteStay = true;
};

}  // namespace testing_support
