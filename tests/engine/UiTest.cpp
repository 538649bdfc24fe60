#include <gtest/gtest.h>

#include <memory>

#include "TestSupport.h"
#include "engine/draw/DrawListBuilder.h"
#include "engine/input/Input.h"
#include "engine/platform/Context.h"
#include "engine/platform/HeadlessBackend.h"
#include "engine/render/Font.h"
#include "engine/scene/Transform.h"
#include "engine/scene/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiCanvas.h"
#include "engine/ui/UiSystem.h"

using namespace engine;
using testsupport::CanvasPixel;
using testsupport::Near;

namespace {

// A world with one canvas, a UI and a way to tap and drag on it.
struct UiFixture {
    Context context;
    World& world = context.world();
    UiSystem& ui = context.ui();
    Input& input = context.input();
    GameObject* canvas = world.CreateObject("Canvas");

    UiFixture() { canvas->AddComponent<UiCanvas>(); }

    GameObject* Add(const std::string& name, GameObject* parent, Vec2 pos, Vec2 size, Vec2 anchor = {0.5f, 0.5f}) {
        GameObject* o = world.CreateObject(name, parent ? parent : canvas);
        auto* rt = o->AddComponent<RectTransform>();
        rt->anchorMin = rt->anchorMax = anchor;
        rt->anchoredPosition = pos;
        rt->sizeDelta = size;
        return o;
    }
    Button* AddButton(const std::string& name, GameObject* parent, Vec2 pos, Vec2 size = {200, 88}) {
        return Add(name, parent, pos, size)->AddComponent<Button>();
    }
    void Send() {
        input.BeginFrame();
        ui.HandleInput(world.Roots(), input);
    }
    void Tap(float x, float y) {
        input.PointerDown(x, y);
        input.PointerUp(x, y);
        Send();
    }
    void Drag(Vec2 from, Vec2 to, int steps = 5) {
        input.PointerDown(from.x, from.y);
        Send();
        for (int i = 1; i <= steps; ++i) {
            Vec2 p = Lerp(from, to, float(i) / steps);
            input.PointerMove(p.x, p.y);
            Send();
        }
        input.PointerUp(to.x, to.y);
        Send();
    }
    void Layout() { ui.Layout(world.Roots()); }
};

RectF RectOf(GameObject* o) { return UiSystem::CanvasRectOf(*o); }

}  // namespace

TEST(RectTransform, PlacesRectanglesByAnchorsPivotAndParent) {
    UiFixture f;
    struct Case {
        Vec2 anchorMin, anchorMax, pivot, pos, size;
        RectF expected;  // canvas, y up
    };
    const Case cases[] = {
        // Centred 100x50.
        {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 50}, {310, 615, 100, 50}},
        // Pinned to the top-left with a 24 px margin, pivot at its own top-left.
        {{0, 1}, {0, 1}, {0, 1}, {24, -24}, {200, 88}, {24, 1280 - 24 - 88, 200, 88}},
        // Bottom-right corner.
        {{1, 0}, {1, 0}, {1, 0}, {-24, 24}, {100, 100}, {720 - 124, 24, 100, 100}},
        // Stretched across the width with 24 px margins, 88 high at the bottom.
        {{0, 0}, {1, 0}, {0.5f, 0}, {0, 0}, {-48, 88}, {24, 0, 672, 88}},
        // Stretched over the whole canvas.
        {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}, {0, 0, 720, 1280}},
    };
    for (const Case& c : cases) {
        GameObject* o = f.Add("r", nullptr, c.pos, c.size);
        auto* rt = o->GetComponent<RectTransform>();
        rt->anchorMin = c.anchorMin;
        rt->anchorMax = c.anchorMax;
        rt->pivot = c.pivot;
        f.Layout();
        EXPECT_EQ(RectOf(o), c.expected);
        o->SetActive(false);
    }
}

TEST(RectTransform, ChildrenFollowTheirParentAndItsScale) {
    UiFixture f;
    GameObject* panel = f.Add("Panel", nullptr, {0, 0}, {400, 600});
    GameObject* corner = f.Add("Corner", panel, {0, 0}, {40, 40}, {1, 1});  // centred on the panel's top-right
    f.Layout();
    EXPECT_EQ(RectOf(corner), (RectF{560 - 20, 940 - 20, 40, 40}));
    // A panel opening at 0.9 scale shrinks its children toward its pivot.
    panel->transform().SetLocalScale({0.5f, 0.5f, 1});
    f.Layout();
    EXPECT_EQ(RectOf(panel), (RectF{260, 490, 200, 300}));
    EXPECT_EQ(RectOf(corner), (RectF{460 - 10, 790 - 10, 20, 20}));
}

TEST(RectTransform, MovingTheTransformMovesTheRectangle) {
    // The joystick's ring: its parent spans the canvas from the bottom-left,
    // and code puts the ring at a touch position through its local position.
    UiFixture f;
    GameObject* area = f.Add("Area", nullptr, {0, 0}, {0, 0});
    auto* art = area->GetComponent<RectTransform>();
    art->anchorMin = {0, 0};
    art->anchorMax = {1, 1};
    art->pivot = {0, 0};
    GameObject* ring = f.Add("Ring", area, {0, 0}, {200, 200}, {0, 0});
    f.Layout();
    ring->transform().SetLocalPosition({300, 250, 0});
    f.Layout();
    EXPECT_EQ(RectOf(ring), (RectF{200, 150, 200, 200}));
    EXPECT_EQ(ring->GetComponent<RectTransform>()->anchoredPosition, (Vec2{300, 250}));
    // And the other way: setting the anchored position moves the transform.
    ring->GetComponent<RectTransform>()->anchoredPosition = {100, 120};
    f.Layout();
    EXPECT_EQ(ring->transform().LocalPosition(), (Vec3{100, 120, 0}));
}

TEST(Button, ATapRunsItsListenersAndRemoveAllUnbindsThem) {
    UiFixture f;
    Button* b = f.AddButton("Button", nullptr, {0, 0});
    int first = 0, second = 0;
    b->onClick.Add([&] { ++first; });
    f.Tap(360, 640);
    EXPECT_EQ(first, 1);
    // Rebinding as list views do: remove every listener, add one.
    b->onClick.RemoveAll();
    b->onClick.Add([&] { ++second; });
    f.Tap(360, 640);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
    b->onClick.RemoveAll();
    f.Tap(360, 640);
    EXPECT_EQ(second, 1);
    EXPECT_TRUE(b->onClick.Empty());
    // Click() runs the listeners as a tap would (the take-all button does this).
    b->onClick.Add([&] { ++second; });
    b->Click();
    EXPECT_EQ(second, 2);
}

TEST(Button, OnlyATapOnItCounts) {
    UiFixture f;
    Button* b = f.AddButton("Button", nullptr, {0, 0});  // 260..460 x 596..684
    int clicks = 0;
    b->onClick.Add([&] { ++clicks; });
    struct Case {
        const char* what;
        Vec2 down, up;
        int clicks;
    };
    const Case cases[] = {
        {"inside", {300, 600}, {300, 600}, 1},
        {"outside", {100, 100}, {100, 100}, 0},
        {"down inside, up outside", {300, 600}, {300, 900}, 0},
        {"down outside, up inside", {300, 900}, {300, 600}, 0},
        {"a small wobble", {300, 600}, {305, 603}, 1},
    };
    for (const Case& c : cases) {
        clicks = 0;
        f.input.PointerDown(c.down.x, c.down.y);
        f.Send();
        f.input.PointerMove(c.up.x, c.up.y);
        f.input.PointerUp(c.up.x, c.up.y);
        f.Send();
        EXPECT_EQ(clicks, c.clicks) << c.what;
    }
    // Not interactable, hidden or disabled: no click.
    clicks = 0;
    b->interactable = false;
    f.Tap(360, 640);
    b->interactable = true;
    b->gameObject().SetActive(false);
    f.Tap(360, 640);
    b->gameObject().SetActive(true);
    b->SetEnabled(false);
    f.Tap(360, 640);
    EXPECT_EQ(clicks, 0);
}

TEST(Button, TheTopMostWidgetGetsThePointerAndCanBlock) {
    UiFixture f;
    Button* under = f.AddButton("Under", nullptr, {0, 0});
    Button* over = f.AddButton("Over", nullptr, {50, 0});  // overlaps the right part of Under
    int u = 0, o = 0;
    under->onClick.Add([&] { ++u; });
    over->onClick.Add([&] { ++o; });
    f.Tap(400, 640);  // both: the later one is on top
    EXPECT_EQ(o, 1);
    EXPECT_EQ(u, 0);
    f.Tap(280, 640);  // only Under
    EXPECT_EQ(u, 1);

    // A dimmed backdrop over everything blocks the buttons below it...
    GameObject* backdrop = f.Add("Backdrop", nullptr, {0, 0}, {720, 1280});
    auto* dim = backdrop->AddComponent<Image>();
    dim->color = {0, 0, 0, 0.5f};
    f.Tap(280, 640);
    f.Tap(400, 640);
    EXPECT_EQ(u, 1);
    EXPECT_EQ(o, 1);
    EXPECT_EQ(f.ui.HitTest({280, 640}), backdrop);
    // ...unless it is not a raycast target.
    dim->raycastTarget = false;
    f.Tap(280, 640);
    EXPECT_EQ(u, 2);
    // Texts let the pointer through by default: a label on a button does not eat its taps.
    GameObject* label = f.Add("Label", &under->gameObject(), {0, 0}, {200, 88});
    label->AddComponent<Text>()->text = "Go";
    f.Tap(280, 640);
    EXPECT_EQ(u, 3);
    // A tap on a child image of a button is the button's.
    label->AddComponent<Image>();
    f.Tap(280, 640);
    EXPECT_EQ(u, 4);
}

TEST(Button, HeldDownItDarkens) {
    UiFixture f;
    Button* b = f.AddButton("Button", nullptr, {0, 0});
    f.input.PointerDown(360, 640);
    f.Send();
    EXPECT_TRUE(b->Pressed());
    EXPECT_LT(b->shade, 1.0f);
    f.input.PointerUp(360, 640);
    f.Send();
    EXPECT_FALSE(b->Pressed());
    EXPECT_EQ(b->shade, 1.0f);
}

TEST(Button, AListenerMayRebindTheButtonsItIsOn) {
    // A redraw button removes the cards' listeners and adds new ones while a tap runs.
    UiFixture f;
    Button* card = f.AddButton("Card", nullptr, {0, 0});
    int oldOffer = 0, newOffer = 0;
    card->onClick.Add([&] {
        ++oldOffer;
        card->onClick.RemoveAll();
        card->onClick.Add([&] { ++newOffer; });
    });
    f.Tap(360, 640);
    EXPECT_EQ(oldOffer, 1);
    EXPECT_EQ(newOffer, 0);
    f.Tap(360, 640);
    EXPECT_EQ(oldOffer, 1);
    EXPECT_EQ(newOffer, 1);
}

namespace {
// A handler like the joystick's: records what it gets.
class Recorder : public Component, public UiPointerHandler {
public:
    std::vector<std::string> calls;
    Vec2 dragged;
    bool WantsDrag() const override { return true; }
    void OnPointerDown(const PointerData&) override { calls.push_back("down"); }
    void OnPointerUp(const PointerData&) override { calls.push_back("up"); }
    void OnPointerClick(const PointerData&) override { calls.push_back("click"); }
    void OnBeginDrag(const PointerData& e) override {
        calls.push_back("begin@" + std::to_string(int(e.pressPosition.x)));
    }
    void OnDrag(const PointerData& e) override { dragged += e.delta; }
    void OnEndDrag(const PointerData&) override { calls.push_back("end"); }
};
}  // namespace

TEST(UiSystem, DragsGoToTheHandlerWithDeltasAndNeverClick) {
    UiFixture f;
    GameObject* area = f.Add("Joystick", nullptr, {0, -320}, {720, 640});
    area->AddComponent<Image>()->color = {1, 1, 1, 0};
    auto* rec = area->AddComponent<Recorder>();
    f.Drag({200, 300}, {260, 220});
    EXPECT_EQ(rec->calls, (std::vector<std::string>{"down", "begin@200", "up", "end"}));
    // The deltas add up to the whole way, the step that began the drag included.
    EXPECT_NEAR(rec->dragged.x, 60, 0.01f);
    EXPECT_NEAR(rec->dragged.y, -80, 0.01f);
    rec->calls.clear();
    f.Tap(200, 300);
    EXPECT_EQ(rec->calls, (std::vector<std::string>{"down", "up", "click"}));
    EXPECT_FALSE(f.ui.HitTest({200, 900}));
}

TEST(ScrollView, DraggingSlidesTheContentWithinItsEndsAndCancelsTaps) {
    UiFixture f;
    // A 720-wide window onto a row of five 300-wide cards: 1500 wide.
    GameObject* view = f.Add("scroll", nullptr, {0, 0}, {720, 400});
    auto* scroll = view->AddComponent<ScrollView>();
    scroll->inertia = false;
    GameObject* content = f.Add("Content", view, {0, 0}, {0, 400}, {0, 0.5f});
    content->GetComponent<RectTransform>()->pivot = {0, 0.5f};
    auto* row = content->AddComponent<LayoutGroup>();
    row->fitContent = true;
    scroll->content = content;
    int taps = 0;
    for (int i = 0; i < 5; ++i)
        f.AddButton("Card" + std::to_string(i), content, {0, 0}, {300, 400})->onClick.Add([&] { ++taps; });
    f.Layout();
    EXPECT_EQ(RectOf(content).w, 1500);
    EXPECT_FLOAT_EQ(scroll->HorizontalNormalizedPosition(), 0);
    // Drag 200 px left on a card: the content moves, the card gets no click.
    f.Drag({500, 640}, {300, 640});
    f.Layout();
    EXPECT_EQ(taps, 0);
    EXPECT_FLOAT_EQ(RectOf(content).x, -200);
    EXPECT_NEAR(scroll->HorizontalNormalizedPosition(), 200.0f / 780, 1e-4f);
    // Far past the right end: it stops there (content right edge at the window's).
    f.Drag({700, 640}, {10, 640});
    f.Drag({700, 640}, {10, 640});
    f.Layout();
    EXPECT_FLOAT_EQ(RectOf(content).x, 720 - 1500);
    EXPECT_FLOAT_EQ(scroll->HorizontalNormalizedPosition(), 1);
    // A card scrolled out of the window cannot be tapped through the window's edge.
    f.Tap(100, 640);
    EXPECT_EQ(taps, 1);                            // the card now under x = 100 is tapped...
    EXPECT_EQ(f.ui.HitTest({100, 900}), nullptr);  // ...and nothing above the window is
}

TEST(ScrollView, NormalizedPositionSetsWhereTheContentSits) {
    UiFixture f;
    GameObject* view = f.Add("scroll", nullptr, {0, 0}, {720, 400});
    auto* scroll = view->AddComponent<ScrollView>();
    GameObject* content = f.Add("Content", view, {0, 0}, {2000, 400}, {0, 0.5f});
    content->GetComponent<RectTransform>()->pivot = {0, 0.5f};
    scroll->content = content;
    // The chapter list's positions: 0 is the left end, 1 the right end.
    struct Case {
        float value, contentX;
    };
    const Case cases[] = {{1, 720 - 2000}, {0.57f, -0.57f * 1280}, {0.27f, -0.27f * 1280},
                          {0, 0},          {1.5f, -1280},          {-1, 0}};
    for (const Case& c : cases) {
        scroll->SetHorizontalNormalizedPosition(c.value);
        EXPECT_FLOAT_EQ(scroll->HorizontalNormalizedPosition(), std::clamp(c.value, 0.0f, 1.0f));
        f.Layout();
        EXPECT_NEAR(RectOf(content).x, c.contentX, 0.01f) << c.value;
        EXPECT_NEAR(scroll->HorizontalNormalizedPosition(), std::clamp(c.value, 0.0f, 1.0f), 1e-5f);
    }
}

TEST(ScrollView, APositionSetRightAfterRebuildingTheContentUsesItsNewSize) {
    UiFixture f;
    GameObject* view = f.Add("scroll", nullptr, {0, 0}, {720, 400});
    auto* scroll = view->AddComponent<ScrollView>();
    GameObject* content = f.Add("Content", view, {0, 0}, {0, 400}, {0, 0.5f});
    content->GetComponent<RectTransform>()->pivot = {0, 0.5f};
    auto* row = content->AddComponent<LayoutGroup>();
    row->fitContent = true;
    row->spacing = 20;
    scroll->content = content;
    f.Layout();
    // Ten cards appear in the same frame as the position is set.
    for (int i = 0; i < 10; ++i) f.Add("Card", content, {0, 0}, {180, 300});
    scroll->SetHorizontalNormalizedPosition(1);
    f.Layout();
    const float width = 10 * 180 + 9 * 20;
    EXPECT_EQ(RectOf(content).w, width);
    EXPECT_FLOAT_EQ(RectOf(content).x, 720 - width);
}

TEST(LayoutGroup, LinesUpActiveChildren) {
    UiFixture f;
    GameObject* box = f.Add("Box", nullptr, {0, 0}, {600, 400});  // 60..660 x 440..840
    auto* g = box->AddComponent<LayoutGroup>();
    g->paddingLeft = 10;
    g->paddingTop = 20;
    g->spacing = 5;
    GameObject* a = f.Add("A", box, {0, 0}, {100, 50});
    GameObject* hidden = f.Add("Hidden", box, {0, 0}, {100, 50});
    hidden->SetActive(false);
    GameObject* b = f.Add("B", box, {0, 0}, {80, 30});
    struct Case {
        LayoutKind kind;
        TextAnchor align;
        RectF a, b;
    };
    const Case cases[] = {
        // A row from the top-left: B beside A, both hanging from the top padding.
        {LayoutKind::Horizontal, TextAnchor::UpperLeft, {70, 770, 100, 50}, {175, 790, 80, 30}},
        // Centred row: the 185 x 50 run sits in the middle of the 590 x 380 inside; B centred on A's height.
        {LayoutKind::Horizontal,
         TextAnchor::MiddleCenter,
         {70 + 202.5f, 605, 100, 50},
         {70 + 202.5f + 105, 615, 80, 30}},
        // A column from the top-left.
        {LayoutKind::Vertical, TextAnchor::UpperLeft, {70, 770, 100, 50}, {70, 735, 80, 30}},
    };
    for (const Case& c : cases) {
        g->kind = c.kind;
        g->childAlignment = c.align;
        f.Layout();
        EXPECT_EQ(RectOf(a), c.a) << int(c.kind) << " " << int(c.align);
        EXPECT_EQ(RectOf(b), c.b) << int(c.kind) << " " << int(c.align);
    }
}

TEST(LayoutGroup, GridFillsRowsOfCellsAndFitsItsHeight) {
    UiFixture f;
    GameObject* grid = f.Add("Layout", nullptr, {0, 0}, {500, 10}, {0.5f, 1});
    grid->GetComponent<RectTransform>()->pivot = {0.5f, 1};
    auto* g = grid->AddComponent<LayoutGroup>();
    g->kind = LayoutKind::Grid;
    g->cellSize = {96, 96};
    g->spacing = 8;
    g->rowSpacing = 12;
    g->fitContent = true;
    std::vector<GameObject*> cells;
    for (int i = 0; i < 12; ++i) cells.push_back(f.Add("SuiPianItem", grid, {0, 0}, {10, 10}));
    f.Layout();
    // 500 wide holds 4 columns of 96 + 8; 12 cells make 3 rows.
    const RectF g0 = RectOf(grid);
    EXPECT_EQ(g0.h, 3 * 96 + 2 * 12);
    EXPECT_EQ(RectOf(cells[0]), (RectF{g0.x, 1280 - 96, 96, 96}));
    EXPECT_EQ(RectOf(cells[3]), (RectF{g0.x + 3 * 104, 1280 - 96, 96, 96}));
    EXPECT_EQ(RectOf(cells[4]), (RectF{g0.x, 1280 - 96 - 108, 96, 96}));
    g->columns = 5;
    f.Layout();
    EXPECT_EQ(RectOf(grid).h, 3 * 96 + 2 * 12);
    EXPECT_EQ(RectOf(cells[5]).x, g0.x);
}

namespace {
// Draws the fixture's UI headless and reads the canvas back.
std::vector<std::uint8_t> Render(UiFixture& f, HeadlessBackend& backend) {
    DrawList list;
    DrawListBuilder::Build(f.world, f.ui, list);
    backend.Present(list);
    return backend.ReadCanvas();
}
const Color32 kBar{220, 60, 50, 255};
const Color32 kGround = Color32::Parse("#1e2a24").value();
}  // namespace

TEST(Image, FillAmountShowsThePartOfTheBar) {
    auto backend = HeadlessBackend::Create();
    ASSERT_TRUE(backend);
    UiFixture f;
    // A 400 x 40 bar at 160..560 x 620..660.
    auto* bar = f.Add("JyJinDu", nullptr, {0, 0}, {400, 40})->AddComponent<Image>();
    bar->color = kBar.ToColor();
    struct Case {
        ImageFill method;
        int origin;
        float amount;
        std::vector<std::pair<Vec2, bool>> probes;  // canvas point, filled?
    };
    const Case cases[] = {
        {ImageFill::None, 0, 0.1f, {{{170, 640}, true}, {{550, 640}, true}}},
        {ImageFill::Horizontal,
         0,
         0.25f,
         {{{170, 640}, true}, {{250, 640}, true}, {{270, 640}, false}, {{550, 640}, false}}},
        {ImageFill::Horizontal, 1, 0.25f, {{{170, 640}, false}, {{550, 640}, true}, {{450, 640}, false}}},
        {ImageFill::Horizontal, 0, 0, {{{161, 640}, false}}},
        {ImageFill::Horizontal, 0, 1, {{{161, 640}, true}, {{558, 640}, true}}},
        {ImageFill::Vertical, 0, 0.5f, {{{360, 625}, true}, {{360, 655}, false}}},
        {ImageFill::Vertical, 1, 0.5f, {{{360, 625}, false}, {{360, 655}, true}}},
    };
    for (const Case& c : cases) {
        bar->fillMethod = c.method;
        bar->fillOrigin = c.origin;
        bar->fillAmount = c.amount;
        auto pixels = Render(f, *backend);
        for (const auto& [p, filled] : c.probes)
            EXPECT_EQ(Near(CanvasPixel(pixels, int(p.x), int(p.y)), kBar), filled)
                << int(c.method) << "/" << c.origin << " at " << c.amount << ": (" << p.x << ", " << p.y << ")";
    }
}

TEST(Image, RadialFillSweepsClockwiseFromItsOrigin) {
    auto backend = HeadlessBackend::Create();
    ASSERT_TRUE(backend);
    UiFixture f;
    auto* dial = f.Add("Cd", nullptr, {0, 0}, {200, 200})->AddComponent<Image>();  // 260..460 x 540..740
    dial->color = kBar.ToColor();
    dial->fillMethod = ImageFill::Radial;
    dial->fillOrigin = 2;  // the top
    const Vec2 topRight{420, 700}, bottomRight{420, 580}, bottomLeft{300, 580}, topLeft{300, 700};
    struct Case {
        float amount;
        bool clockwise;
        bool tr, br, bl, tl;
    };
    const Case cases[] = {
        {0.25f, true, true, false, false, false}, {0.5f, true, true, true, false, false},
        {0.75f, true, true, true, true, false},   {0.25f, false, false, false, false, true},
        {1, true, true, true, true, true},        {0, true, false, false, false, false},
    };
    for (const Case& c : cases) {
        dial->fillAmount = c.amount;
        dial->fillClockwise = c.clockwise;
        auto pixels = Render(f, *backend);
        auto filled = [&](Vec2 p) { return Near(CanvasPixel(pixels, int(p.x), int(p.y)), kBar); };
        SCOPED_TRACE(testing::Message() << c.amount << (c.clockwise ? " clockwise" : " anticlockwise"));
        EXPECT_EQ(filled(topRight), c.tr);
        EXPECT_EQ(filled(bottomRight), c.br);
        EXPECT_EQ(filled(bottomLeft), c.bl);
        EXPECT_EQ(filled(topLeft), c.tl);
    }
}

TEST(Widgets, DrawTheButtonLookAndTextsInTheirRectangles) {
    auto backend = HeadlessBackend::Create();
    ASSERT_TRUE(backend);
    std::string error;
    auto font = Font::Open(Font::ConfiguredPath(BW_CLIENT_CONFIG), &error);
    ASSERT_TRUE(font) << error;
    UiFixture f;
    f.context.SetFont(font.get());
    Button* b = f.AddButton("BtnShengJi", nullptr, {0, 200}, {240, 88});  // 240..480 x 796..884
    GameObject* label = f.Add("Text", &b->gameObject(), {0, 0}, {240, 88});
    auto* text = label->AddComponent<Text>();
    text->text = "升级成功";
    text->fontSize = 40;
    text->color = {1, 1, 1, 1};
    auto pixels = Render(f, *backend);
    const Color32 jade = Color32::Parse("#3f8f6e").value(), gold = Color32::Parse("#d9a441").value();
    EXPECT_TRUE(Near(CanvasPixel(pixels, 250, 840), jade)) << CanvasPixel(pixels, 250, 840);
    EXPECT_TRUE(Near(CanvasPixel(pixels, 241, 840), gold, 20)) << CanvasPixel(pixels, 241, 840);     // the border
    EXPECT_TRUE(Near(CanvasPixel(pixels, 240, 796), kGround, 20)) << CanvasPixel(pixels, 240, 796);  // rounded corner
    // The text's white ink lies within the button, around its centre.
    int white = 0, outside = 0;
    for (int y = 700; y < 980; ++y)
        for (int x = 100; x < 620; ++x)
            if (Near(CanvasPixel(pixels, x, y), Color32::White(), 40)) {
                bool in = x >= 250 && x < 470 && y >= 800 && y < 880;
                (in ? white : outside)++;
            }
    EXPECT_GT(white, 100);
    EXPECT_EQ(outside, 0);
    // Held down, the button darkens.
    f.input.PointerDown(250, 840);
    f.Send();
    pixels = Render(f, *backend);
    EXPECT_TRUE(Near(CanvasPixel(pixels, 250, 840), jade.Scaled(b->pressedShade), 4)) << CanvasPixel(pixels, 250, 840);
}
