/*
 * Plays scripts inside the test process on a small scene written as JSON, with three components
 * defined here to give the scripts something to act on. Play parses a script, seeds the random
 * source, builds a new world and lets a ScriptRunner steer the loop before each frame. The tests
 * then look at the exit code, the failure text and the bytes of the screenshots. A step is 1/60 s,
 * so the waits can be counted in frames.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "app/Script.h"
#include "engine/assets/GameResourceStore.h"
#include "engine/core/Random.h"
#include "engine/draw/SpriteRenderer.h"
#include "engine/platform/Context.h"
#include "engine/platform/HeadlessBackend.h"
#include "engine/platform/Loop.h"
#include "engine/render/Font.h"
#include "engine/scene/Fields.h"
#include "engine/scene/Registry.h"
#include "engine/scene/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"

namespace {

// Throws gems at random places and lets them drift at random: everything it
// does comes from the seeded random source and the pointer.
class Scatter : public engine::Component {
public:
    void Update() override {
        // A gem appears on frames 4, 8, 12 and so on, and drifts from that same frame. Frame 8
        // thus calls Range six times: twice to place the second gem and twice to move each of the
        // two. One frame more or less shifts the random values that follow.
        if (++frames_ % 4 == 0) {
            engine::GameObject* o = GetWorld()->CreateObject("gem");
            // The braces fix the order of the two draws, x before y. As plain function arguments
            // their order would be up to the compiler, and the same seed could give another
            // picture.
            o->transform().SetPosition({engine::Rng().Range(-5.0f, 5.0f), engine::Rng().Range(-9.0f, 9.0f), 0});
            o->AddComponent<engine::SpriteRenderer>()->sprite =
                GetWorld()->Resources()->LoadSprite("sprites/pickup/jingyan_0");
            gems_.push_back(o);
        }
        for (auto& g : gems_)
            if (g) g->transform().Translate({engine::Rng().Range(-0.1f, 0.1f), engine::Rng().Range(-0.1f, 0.1f), 0});
        if (GetWorld()->input().PointerWentDown()) engine::Rng().Next();  // a tap changes what follows
    }

private:
    int frames_ = 0;
    std::vector<engine::Handle<engine::GameObject>> gems_;
};
BW_COMPONENT(Scatter);

// Counts the clicks of the button on its own object and shows the number in a text elsewhere. It
// needs a Button beside it, because Awake attaches the handler there.
class Counter : public engine::Component {
public:
    engine::Handle<engine::Text> label;
    int presses = 0;
    // Ties the scene's "label" entry, here the path Canvas/Count, to the handle.
    void Fields(engine::FieldVisitor& v) override { v("label", label); }
    void Awake() override {
        gameObject().GetComponent<engine::Button>()->onClick.Add([this] {
            ++presses;
            if (label) label->text = std::to_string(presses);
        });
    }
};
BW_COMPONENT(Counter);

// Shows the hidden button after half a second of frames, as a reply or a
// battle's end would open a panel.
class Reveal : public engine::Component {
public:
    void Update() override {
        // Compared with == so that it acts once: an object hidden again later would stay hidden.
        // At 1/60 s a frame, frame 30 is the half second.
        if (++frames_ == 30)
            if (engine::GameObject* o = GetWorld()->Find("Canvas/Hidden")) o->SetActive(true);
    }

private:
    int frames_ = 0;
};
BW_COMPONENT(Reveal);

// The scripts below address objects by their path here, such as Canvas/Add. Count starts at "0",
// and Hidden starts inactive until Reveal shows it, so both the names and these start values are
// part of what the tests expect.
const char* kScene = R"({"objects": [
    {"name": "Camera", "components": [{"type": "Camera"}]},
    {"name": "Reveal", "components": [{"type": "Reveal"}]},
    {"name": "Scatter", "components": [{"type": "Scatter"}]},
    {"name": "Canvas", "components": [{"type": "UiCanvas"}], "children": [
        {"name": "Count", "components": [
            {"type": "RectTransform", "anchoredPosition": [0, 400], "sizeDelta": [300, 80]},
            {"type": "Text", "text": "0"}]},
        {"name": "Add", "components": [
            {"type": "RectTransform", "anchoredPosition": [0, -400], "sizeDelta": [300, 120]},
            {"type": "Button"}, {"type": "Counter", "label": "Canvas/Count"}]},
        {"name": "Hidden", "active": false, "components": [
            {"type": "RectTransform", "sizeDelta": [100, 100]}, {"type": "Button"}]}]}
]})";

// The font and the resource store last for a whole test, while Play makes the backend, context and
// world anew, so several runs in one test can be compared.
class Replay : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() / ("bw_app_replay_" + std::to_string(::getpid()) + "_" +
                                                         testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
        std::string error;
        font_ = engine::Font::Open(engine::Font::kDefaultPath, &error);
        // A fatal failure in SetUp keeps the test body from running, so Play can count on a font.
        ASSERT_TRUE(font_) << error;
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    // Plays a script on a fresh world; returns the exit code, with the failure text.
    int Play(std::uint64_t seed, const std::string& script, std::string* failure = nullptr,
             std::function<bool()> busy = {}) {
        std::vector<ScriptStep> steps;
        std::string error;
        // EXPECT and not ASSERT, because a fatal assertion can be used only in a function that
        // returns void.
        EXPECT_TRUE(ParseScript(script, "test.txt", steps, error)) << error;
        // Both are state outside the world that an earlier Play may have changed. They are reset
        // before the scene loads, so each run starts from the same point.
        engine::Rng().Seed(seed);
        engine::ClearQuit();
        auto backend = engine::HeadlessBackend::Create(&error);
        EXPECT_TRUE(backend) << error;
        engine::Context context;
        context.SetResources(&store_);
        context.SetFont(font_.get());
        engine::World& world = context.world();
        world.LoadSceneFromText(kScene, "replay");
        ScriptRunner runner(steps, "test.txt", *backend, 1.0f / 60);
        if (busy) runner.SetBusy(busy);
        engine::LoopOptions loop;
        // The lambda borrows the runner and the world; both outlive the loop, which ends inside
        // this function.
        loop.beforeFrame = [&] { return runner.BeforeFrame(world); };
        engine::RunLoop(world, *backend, loop);
        if (failure) *failure = runner.Failure();
        return runner.ExitCode();
    }
    std::string Shot(const char* name) const { return (dir_ / name).string(); }
    static std::string Bytes(const std::string& file) {
        std::ifstream in(file, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    std::filesystem::path dir_;
    std::unique_ptr<engine::Font> font_;
    engine::GameResourceStore store_{BW_TEST_ASSETS};
};

TEST_F(Replay, SameSeedAndScriptGiveTheSameFrames) {
    auto script = [&](const char* file) {
        return "wait 0.5\ntap 100 900\ndrag 100 100 600 300 0.3\nwait 0.5\nscreenshot " + Shot(file) + "\n";
    };
    ASSERT_EQ(Play(7, script("a.png")), 0);
    ASSERT_EQ(Play(7, script("b.png")), 0);
    ASSERT_EQ(Play(8, script("c.png")), 0);
    std::string a = Bytes(Shot("a.png"));
    // Guards the comparison below: two screenshots that were never written would both read as
    // empty and be equal.
    ASSERT_GT(a.size(), 1000u);
    EXPECT_EQ(a, Bytes(Shot("b.png")));
    // Shows that the seed reaches the picture; a blank frame would satisfy the equality above.
    EXPECT_NE(a, Bytes(Shot("c.png")));
}

TEST_F(Replay, PressTapsAButtonAndExpectReadsItsText) {
    // The script has no quit step: running out of steps also ends the run, with code 0.
    EXPECT_EQ(Play(1, "wait 0.1\npress Canvas/Add\npress Canvas/Add\nexpect Canvas/Count 2\n"), 0);
    std::string failure;
    EXPECT_EQ(Play(1, "press Canvas/Add\nexpect Canvas/Count 5\nquit\n", &failure), 1);
    EXPECT_NE(failure.find("test.txt:2:"), std::string::npos) << failure;
    EXPECT_NE(failure.find("shows \"1\", not \"5\""), std::string::npos) << failure;
    // The object exists but is still inactive on the first frames; the missing one below gets a
    // different message.
    EXPECT_EQ(Play(1, "press Canvas/Hidden\n", &failure), 1);
    EXPECT_NE(failure.find("hidden"), std::string::npos) << failure;
    EXPECT_EQ(Play(1, "expect Canvas/Nowhere 1\n", &failure), 1);
    EXPECT_NE(failure.find("no object Canvas/Nowhere"), std::string::npos) << failure;
}

TEST_F(Replay, WaitForWaitsUntilAnObjectIsShown) {
    // Shown after 30 frames: waitfor ends then, a shorter limit fails.
    EXPECT_EQ(Play(1, "waitfor Canvas/Hidden 1\npress Canvas/Hidden\n"), 0);
    std::string failure;
    // 0.25 s is 15 frames, half of the 30 that Reveal takes.
    EXPECT_EQ(Play(1, "waitfor Canvas/Hidden 0.25\n", &failure), 1);
    EXPECT_NE(failure.find("Canvas/Hidden was not shown within 0.25 s"), std::string::npos) << failure;
    EXPECT_EQ(Play(1, "waitfor Canvas/Nowhere 0.1\n", &failure), 1);
    EXPECT_NE(failure.find("no such object"), std::string::npos) << failure;
}

TEST_F(Replay, WaitGoneWaitsUntilAnObjectIsHiddenOrGone) {
    // Hidden for its first 30 frames, and not there at all: both end the wait at once.
    EXPECT_EQ(Play(1, "waitgone Canvas/Hidden 0.1\nwaitgone Canvas/Nowhere 0.1\nwaitfor Canvas/Hidden 1\n"), 0);
    std::string failure;
    // Nothing hides the button again once Reveal has shown it, so this wait has to run out.
    EXPECT_EQ(Play(1, "waitfor Canvas/Hidden 1\nwaitgone Canvas/Hidden 0.25\n", &failure), 1);
    EXPECT_NE(failure.find("Canvas/Hidden was still shown after 0.25 s"), std::string::npos) << failure;
}

TEST_F(Replay, BusyFramesDoNotCountTowardAWait) {
    // 15 counted frames alone are too few for the button to show...
    std::string failure;
    // The wait ends at about frame 15, before Reveal acts on frame 30.
    EXPECT_EQ(Play(1, "wait 0.25\npress Canvas/Hidden\n", &failure), 1);
    EXPECT_NE(failure.find("hidden"), std::string::npos) << failure;
    // ...but the 40 frames spent waiting for a reply come on top of them.
    int frames = 0;
    // The callback reports busy on its first 40 calls. The world keeps updating meanwhile, so with
    // the 15 counted frames about 55 have passed, and the button is there to press.
    EXPECT_EQ(Play(1, "wait 0.25\npress Canvas/Hidden\n", nullptr, [&] { return ++frames <= 40; }), 0);
}

}  // namespace
