#include "engine/draw/FloatingTexts.h"

#include <gtest/gtest.h>

#include "engine/draw/AnimationPlayer.h"
#include "engine/draw/Camera.h"
#include "engine/draw/DrawListBuilder.h"
#include "engine/platform/Context.h"
#include "engine/platform/HeadlessBackend.h"
#include "engine/render/DrawList.h"
#include "engine/render/Font.h"
#include "engine/scene/Template.h"
#include "engine/scene/Time.h"
#include "engine/scene/Transform.h"
#include "engine/scene/World.h"
#include "engine/ui/Text.h"

using namespace engine;

namespace {
// A damage number: rises 0.6 over its second, fades out from 0.4 s on.
const char* kNumber = R"({"name": "Number", "active": false, "components": [
    {"type": "Text", "text": "0", "fontSize": 30, "bold": true, "outline": 3, "color": "#ffffff", "order": 50},
    {"type": "AnimationPlayer", "defaultState": "Float", "states": [
        {"name": "Float", "length": 1,
         "offset": [{"t": 0, "v": [0, 0]}, {"t": 1, "v": [0, 0.6]}],
         "color": [{"t": 0, "v": "#ffffffff"}, {"t": 0.4, "v": "#ffffffff"}, {"t": 1, "v": "#ffffff00"}]}]}]})";

struct Fixture {
    Context context;
    World& world = context.world();
    std::unique_ptr<Template> number = Template::Parse(kNumber, "Number");
    FloatingTexts* texts = nullptr;
    GameObject* enemy = nullptr;
    Fixture() {
        texts = world.CreateObject("HurtTexts")->AddComponent<FloatingTexts>();
        texts->templ = number.get();
        enemy = world.CreateObject("Enemy");
        enemy->transform().SetPosition({2, 3, 0});
    }
    void Run(float seconds) {
        for (int i = 0; i < static_cast<int>(seconds / 0.02f + 0.5f); ++i) world.Frame(0.02f);
    }
    int Drawn() {
        DrawList list;
        DrawListBuilder::AddWorld(world, list);
        return list.WorldSubmitted();
    }
};
}  // namespace

// A text follows its anchor, rises and fades as the template's animation
// says, is drawn while it shows and is gone after the animation's length.
TEST(FloatingTexts, RiseFadeAndEndAsTheTemplateSays) {
    Fixture f;
    auto font = Font::Open(Font::ConfiguredPath(BW_CLIENT_CONFIG), nullptr);
    ASSERT_TRUE(font);
    f.context.SetFont(font.get());
    EXPECT_FLOAT_EQ(f.texts->Lifetime(), 1);
    f.texts->Add(*f.enemy, {0, 0.6f}, "37");
    ASSERT_EQ(f.texts->Items().size(), 1u);
    EXPECT_EQ(f.texts->Items()[0]->text, "37");

    struct Case {
        float age, y, alpha;
    };
    for (Case c : {Case{0, 3.6f, 1}, Case{0.4f, 3.84f, 1}, Case{0.7f, 4.02f, 0.5f}}) {
        SCOPED_TRACE(c.age);
        f.Run(c.age - f.texts->AgeOf(*f.texts->Items()[0]));
        const FloatingTexts::Look look = f.texts->LookOf(*f.texts->Items()[0]);
        EXPECT_NEAR(look.at.tx, 2, 1e-4);
        EXPECT_NEAR(look.at.ty, c.y, 1e-3);
        EXPECT_NEAR(look.color.a, c.alpha, 1e-3);
        EXPECT_EQ(f.Drawn(), 1);
    }
    // It moves with its anchor, and shows only while the anchor does.
    f.enemy->transform().SetPosition({5, 3, 0});
    EXPECT_NEAR(f.texts->LookOf(*f.texts->Items()[0]).at.tx, 5, 1e-4);
    f.enemy->SetActive(false);
    EXPECT_EQ(f.Drawn(), 0);
    f.enemy->SetActive(true);
    EXPECT_EQ(f.Drawn(), 1);

    f.Run(0.32f);
    EXPECT_TRUE(f.texts->Items().empty());
    EXPECT_EQ(f.Drawn(), 0);
    f.context.SetFont(nullptr);
}

// A paused game freezes the texts; a removed anchor takes its texts with it.
TEST(FloatingTexts, PauseFreezesAndAnchorTakesItsTextsAlong) {
    Fixture f;
    GameObject* other = f.world.CreateObject("Other");
    f.texts->Add(*f.enemy, {}, "1");
    f.texts->Add(*other, {}, "2");
    f.texts->Add(*f.enemy, {}, "3");
    f.Run(0.2f);
    f.world.time().SetTimeScale(0);
    f.Run(5);
    ASSERT_EQ(f.texts->Items().size(), 3u);
    EXPECT_NEAR(f.texts->AgeOf(*f.texts->Items()[0]), 0.2f, 1e-4);
    f.world.time().SetTimeScale(1);

    f.world.Destroy(f.enemy);
    f.Run(0.04f);
    ASSERT_EQ(f.texts->Items().size(), 1u);
    EXPECT_EQ(f.texts->Items()[0]->text, "2");

    // A new object (often where the removed one was) gets only its own texts.
    GameObject* next = f.world.CreateObject("Next");
    next->transform().SetPosition({7, 0, 0});
    f.texts->Add(*next, {}, "4");
    ASSERT_EQ(f.texts->Items().size(), 2u);
    EXPECT_EQ(f.texts->Items()[1]->text, "4");
    EXPECT_EQ(f.texts->Items()[1]->anchor.Get(), next);
    EXPECT_NEAR(f.texts->LookOf(*f.texts->Items()[1]).at.tx, 7, 1e-4);
    f.Run(1.1f);
    EXPECT_TRUE(f.texts->Items().empty());
    f.texts->Add(*other, {}, "5");
    ASSERT_EQ(f.texts->Items().size(), 1u);
    EXPECT_EQ(f.texts->Items()[0]->anchor.Get(), other);
}

// Without a template holding a Text nothing is added.
TEST(FloatingTexts, NothingWithoutAUsableTemplate) {
    Fixture f;
    f.texts->templ = nullptr;
    f.texts->Add(*f.enemy, {}, "1");
    auto bare = Template::Parse(R"({"name": "Bare"})", "Bare");
    f.texts->templ = bare.get();
    f.texts->Add(*f.enemy, {}, "2");
    EXPECT_TRUE(f.texts->Items().empty());
}

// On screen a floating text is the picture a Text of the template would be,
// placed as a child of the anchor at the same offset, at every moment.
TEST(FloatingTexts, LookLikeTheTemplatesTextAsAChild) {
    auto font = Font::Open(Font::ConfiguredPath(BW_CLIENT_CONFIG), nullptr);
    ASSERT_TRUE(font);
    auto shots = [&font](bool asChild) {
        Fixture f;
        f.context.SetFont(font.get());
        f.world.CreateObject("Main Camera")->AddComponent<Camera>();
        auto backend = HeadlessBackend::Create();
        backend->Attach(f.world);
        f.enemy->transform().SetPosition({0.5f, -1, 0});
        f.world.Frame(0.02f);
        if (asChild) {
            GameObject* number = f.world.Instantiate(f.number.get(), {}, 0, f.enemy);
            number->transform().SetLocalPosition({0, 0.6f, 0});
            number->SetActive(true);
            number->GetComponent<Text>()->text = "1234";
        } else {
            f.texts->Add(*f.enemy, {0, 0.6f}, "1234");
        }
        std::vector<std::vector<std::uint8_t>> out;
        for (int frame = 1; frame <= 45; ++frame) {
            f.world.Frame(0.02f);
            if (frame % 9 == 0) out.push_back(backend->ReadCanvas());
        }
        backend->Detach();
        return out;
    };
    const auto children = shots(true), texts = shots(false);
    ASSERT_EQ(children.size(), texts.size());
    for (std::size_t i = 0; i < children.size(); ++i) {
        SCOPED_TRACE(i);
        std::size_t differing = 0, lit = 0;
        for (std::size_t p = 0; p < children[i].size(); ++p) {
            differing += children[i][p] != texts[i][p];
            lit += children[i][p] != children[0][0];
        }
        EXPECT_GT(lit, 100u);  // the number shows
        EXPECT_EQ(differing, 0u);
    }
}
