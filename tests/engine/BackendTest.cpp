/*
 * Runs whole scenes through the headless backend and checks the result by pixels, frame counters
 * and component fields. Each test loads scene text into the fixture's world; the drawing tests
 * then attach the backend, step the world with Frame and read the canvas back. Positions are in a
 * 720 by 1280 canvas with y counted from the bottom, which is why places near the top are written
 * as 1280 minus something. The remaining tests need no frames: they look at what loading and
 * copying made of the fields, and at the message of a failed load.
 */
#include "engine/platform/Backend.h"

#include <gtest/gtest.h>

#include "TestSupport.h"
#include "engine/assets/GameResourceStore.h"
#include "engine/draw/AnimationPlayer.h"
#include "engine/draw/SpriteRenderer.h"
#include "engine/input/Input.h"
#include "engine/platform/Context.h"
#include "engine/platform/HeadlessBackend.h"
#include "engine/render/Font.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Fields.h"
#include "engine/scene/Transform.h"
#include "engine/scene/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiSystem.h"

using namespace engine;
using testsupport::CanvasPixel;
using testsupport::Near;

namespace {
// A scene with a camera on a hero sprite and a canvas with the usual widgets,
// written as the game's scene files are.
const char* kScene = R"({
  "objects": [
    {"name": "Player", "position": [3, 4, 0],
     "components": [{"type": "SpriteRenderer", "sprite": "Battle/hero", "order": 2}]},
    {"name": "Main Camera", "components": [{"type": "Camera", "target": "Player"}]},
    {"name": "Canvas", "components": [{"type": "UiCanvas"}],
     "children": [
       {"name": "JyJinDu", "components": [
          {"type": "RectTransform", "anchorMin": [0, 1], "anchorMax": [1, 1], "pivot": [0.5, 1],
           "anchoredPosition": [0, -24], "sizeDelta": [-48, 20]},
          {"type": "Image", "color": "#58b6e8", "fillMethod": "horizontal", "fillAmount": 0.5}]},
       {"name": "Start", "components": [
          {"type": "RectTransform", "anchoredPosition": [0, -400], "sizeDelta": [240, 88]},
          {"type": "Button"}],
        "children": [
          {"name": "Text", "components": [
             {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
             {"type": "Text", "text": "开始", "fontSize": 40, "alignment": "middleCenter"}]}]},
       {"name": "scroll", "components": [
          {"type": "RectTransform", "sizeDelta": [720, 300]},
          {"type": "ScrollView", "content": "Canvas/scroll/Content"}],
        "children": [
          {"name": "Content", "components": [
             {"type": "RectTransform", "anchorMin": [0, 0.5], "anchorMax": [0, 0.5], "pivot": [0, 0.5], "sizeDelta": [0, 300]},
             {"type": "LayoutGroup", "kind": "horizontal", "spacing": 10, "fitContent": true}]}]},
       {"name": "Chest", "components": [
          {"type": "RectTransform"},
          {"type": "AnimationPlayer", "states": [
             {"name": "play", "length": 0.5, "scale": [{"t": 0, "v": [0.9, 0.9]}, {"t": 0.5, "v": [1, 1]}]}]}]}
     ]}
  ]
})";

// The order of the members matters, since they are destroyed in reverse: the backend goes first,
// then the context with its world, and only then the font and the resource store that these were
// given as plain pointers. The temporary directory goes last.
struct SceneFixture {
    testsupport::TempDir dir;
    std::unique_ptr<GameResourceStore> store;
    std::unique_ptr<Font> font;
    Context context;
    World& world = context.world();
    // Made here but not attached: a test loads its scene first and attaches the backend itself if
    // it wants frames drawn.
    std::unique_ptr<HeadlessBackend> backend = HeadlessBackend::Create();

    SceneFixture() {
        std::filesystem::create_directories(dir.Path() / "Battle");
        std::vector<std::uint8_t> red(64 * 64 * 4);
        // Four bytes a pixel, opaque red. The drawing test looks for this same colour at the
        // canvas centre.
        for (std::size_t i = 0; i < red.size(); i += 4)
            red[i] = 230, red[i + 1] = 20, red[i + 2] = 20, red[i + 3] = 255;
        // The path matches the scene's sprite name "Battle/hero", and the picture has to be there
        // before a scene that names it is loaded.
        Renderer::SavePng(dir.Path() / "Battle" / "hero.png", 64, 64, red, nullptr);
        store = std::make_unique<GameResourceStore>(dir.Path());
        world.SetResources(store.get());
        font = Font::Open(Font::ConfiguredPath(BW_CLIENT_CONFIG), nullptr);
        context.SetFont(font.get());
    }
    // This body runs while all members still exist, so the backend lets go of the world, and the
    // context of the font, before any of them is destroyed. It also runs after tests that never
    // attached the backend.
    ~SceneFixture() {
        backend->Detach();
        context.SetFont(nullptr);
    }
};
}  // namespace

TEST(Backend, RunsAWorldsFramesFromSceneFilesWithInputAndScreenshots) {
    SceneFixture f;
    ASSERT_TRUE(f.backend);
    f.world.LoadSceneFromText(kScene, "test");
    f.backend->Attach(f.world);
    Button* start = f.world.Find("Canvas/Start")->GetComponent<Button>();
    ASSERT_TRUE(start);
    int clicks = 0;
    start->onClick.Add([&] { ++clicks; });
    f.world.Frame(1 / 60.0f);

    // The camera follows the hero: its sprite is at the canvas centre.
    auto pixels = f.backend->ReadCanvas();
    // The hero stands at (3, 4) in the world, so it covers the centre only if the camera has moved
    // to its target.
    EXPECT_TRUE(Near(CanvasPixel(pixels, 360, 640), Color32{230, 20, 20, 255})) << CanvasPixel(pixels, 360, 640);
    // The experience bar: half of 672 px from the left, under a 24 px margin at the top.
    const Color32 exp = Color32::Parse("#58b6e8").value();
    EXPECT_TRUE(Near(CanvasPixel(pixels, 30, 1280 - 30), exp)) << CanvasPixel(pixels, 30, 1250);
    // The half-filled bar runs from x = 24 to 24 + 336 = 360: 354 is still inside it and 369 is
    // already past its end.
    EXPECT_TRUE(Near(CanvasPixel(pixels, 24 + 330, 1280 - 30), exp));
    EXPECT_FALSE(Near(CanvasPixel(pixels, 24 + 345, 1280 - 30), exp));

    // A tap fed in as the script runner does reaches the button at the next frame.
    f.world.input().PointerDown(360, 240);
    // Press and release both arrive before the next frame, and must still count as one whole
    // click.
    f.world.input().PointerUp(360, 240);
    f.world.Frame(1 / 60.0f);
    EXPECT_EQ(clicks, 1);
    const RectF r = UiSystem::CanvasRectOf(*f.world.Find("Canvas/Start"));
    // The button's centre is 400 below the canvas centre, at (360, 240). Taking off half of 240 by
    // 88 gives the corner (240, 196), so the tap above hit its middle.
    EXPECT_EQ(r, (RectF{240, 196, 240, 88}));

    const auto shot = f.dir.Path() / "shot.png";
    std::string error;
    ASSERT_TRUE(f.backend->Screenshot(shot, &error)) << error;
    EXPECT_TRUE(std::filesystem::file_size(shot) > 1000);

    // Not presenting, frames are still built (and laid out) but not drawn; a
    // screenshot shows the last frame as a window would have shown it.
    f.backend->SetPresenting(false);
    // Counted after presenting is switched off, so the later comparisons show just what the frame
    // and the screenshot add.
    const std::uint64_t presented = f.backend->FramesPresented();
    auto* bar = f.world.Find("Canvas/JyJinDu")->GetComponent<Image>();
    bar->fillAmount = 0.25f;
    f.world.Frame(1 / 60.0f);
    EXPECT_EQ(f.backend->FramesPresented(), presented);
    // This sets a trap for the screenshot: if it drew the widgets as they are now, the bar would
    // be full.
    bar->fillAmount = 1;  // after the frame: not shown yet
    ASSERT_TRUE(f.backend->Screenshot(shot, &error)) << error;
    pixels = f.backend->ReadCanvas();
    EXPECT_TRUE(Near(CanvasPixel(pixels, 24 + 100, 1280 - 30), exp));
    // At 0.25 the bar ends at 24 + 168 = 192. A pixel at 324 would be coloured both by the old
    // half fill and by the full one set after the frame, so its absence proves that the frame in
    // between was shown.
    EXPECT_FALSE(Near(CanvasPixel(pixels, 24 + 300, 1280 - 30), exp));
    // The screenshot had to draw the held-back frame, and that counts as one presented frame.
    EXPECT_EQ(f.backend->FramesPresented(), presented + 1);
}

// A frame that would draw what the canvas already shows is not drawn again;
// any change, or a window that lost its picture, draws the next one.
TEST(Backend, DrawsOnlyFramesThatChangeWhatIsShown) {
    SceneFixture f;
    f.world.LoadSceneFromText(kScene, "test");
    f.backend->Attach(f.world);
    for (int i = 0; i < 3; ++i) f.world.Frame(1 / 60.0f);  // the camera settles
    const std::uint64_t presented = f.backend->FramesPresented();
    // Both counters are compared with their values after settling, so the first frames, which may
    // differ from one another, do not matter.
    const std::uint64_t unchanged = f.backend->FramesUnchanged();
    for (int i = 0; i < 10; ++i) f.world.Frame(1 / 60.0f);
    EXPECT_EQ(f.backend->FramesPresented(), presented);
    EXPECT_EQ(f.backend->FramesUnchanged(), unchanged + 10);

    f.world.Find("Canvas/JyJinDu")->GetComponent<Image>()->fillAmount = 0.75f;
    f.world.Frame(1 / 60.0f);
    EXPECT_EQ(f.backend->FramesPresented(), presented + 1);
    const auto pixels = f.backend->ReadCanvas();
    // Three quarters of 672 is 504, so the bar now ends at 528. The pixel at 514 was beyond the
    // old end at 360.
    EXPECT_TRUE(Near(CanvasPixel(pixels, 24 + 490, 1280 - 30), Color32::Parse("#58b6e8").value()));
    f.world.Frame(1 / 60.0f);
    // The change is drawn once; the frame after it shows the same picture and adds nothing.
    EXPECT_EQ(f.backend->FramesPresented(), presented + 1);

    // Nothing in the scene has changed, so only this request can make the next frame draw.
    f.backend->RequestRedraw();
    f.world.Frame(1 / 60.0f);
    EXPECT_EQ(f.backend->FramesPresented(), presented + 2);
}

TEST(Backend, WidgetFieldsComeFromFilesAndCopyWithTheObject) {
    SceneFixture f;
    f.world.LoadSceneFromText(kScene, "test");
    auto* bar = f.world.Find("Canvas/JyJinDu")->GetComponent<Image>();
    EXPECT_EQ(bar->fillMethod, ImageFill::Horizontal);
    EXPECT_FLOAT_EQ(bar->fillAmount, 0.5f);
    auto* label = f.world.Find("Canvas/Start/Text")->GetComponent<Text>();
    EXPECT_EQ(label->text, "开始");
    EXPECT_EQ(label->alignment, TextAnchor::MiddleCenter);
    auto* scroll = f.world.Find("Canvas/scroll")->GetComponent<ScrollView>();
    // The file gives the content as a path from the scene's root, and loading must turn it into
    // the object itself.
    EXPECT_EQ(scroll->content.Get(), f.world.Find("Canvas/scroll/Content"));
    auto* anim = f.world.Find("Canvas/Chest")->GetComponent<AnimationPlayer>();
    ASSERT_EQ(anim->states.size(), 1u);
    EXPECT_EQ(anim->states[0].scale.size(), 2u);
    EXPECT_EQ(f.world.Find("Player")->GetComponent<SpriteRenderer>()->order, 2);

    // A copy of the scroll view points at its own content.
    GameObject* copy = f.world.Instantiate(*f.world.Find("Canvas/scroll"), f.world.Find("Canvas"));
    auto* copied = copy->GetComponent<ScrollView>();
    // Had the reference been copied as it stood, the copy would scroll the original's content; it
    // has to be turned to the child of the same name inside the copy.
    EXPECT_EQ(copied->content.Get(), copy->Find("Content"));
    EXPECT_EQ(copy->Find("Content")->GetComponent<LayoutGroup>()->spacing, 10);
}

TEST(Backend, AWrongWidgetFieldNamesTheChoices) {
    SceneFixture f;
    const char* bad = R"({"objects": [{"name": "Canvas", "components": [{"type": "UiCanvas"}], "children": [
        {"name": "Bar", "components": [{"type": "Image", "fillMethod": "sideways"}]}]}]})";
    try {
        f.world.LoadSceneFromText(bad, "bad");
        // Reached only if the load did not throw, which is itself a failure.
        FAIL() << "loaded a wrong fill method";
    } catch (const LoadError& e) {
        const std::string what = e.what();
        EXPECT_NE(what.find("fillMethod"), std::string::npos) << what;
        // The scene text does not contain "radial", so it can only come from a message that lists
        // the accepted values. The object's path is checked too, so that the faulty widget can be
        // found in a large file.
        EXPECT_NE(what.find("\"radial\""), std::string::npos) << what;
        EXPECT_NE(what.find("Canvas/Bar"), std::string::npos) << what;
    }
}
