// The trigger step as a function from arrays to arrays: shapes and the
// contacts so far in, contacts and events out, with no world around it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/physics/Physics.h"
#include "engine/scene/World.h"

using namespace engine;
using namespace engine::trigger;

namespace {

using Lines = std::vector<std::string>;

class TriggerStep : public ::testing::Test {
protected:
    // An area in `slot`, its serial and its object one past the slot unless told.
    void Circle(std::size_t slot, Vec2 at, float radius = 0.5f, std::uint32_t serial = 0) {
        if (shapes.size() <= slot) shapes.resize(slot + 1);
        Shape& s = shapes[slot];
        s.live = true;
        s.serial = serial ? serial : static_cast<std::uint32_t>(slot + 1);
        s.owner = slot + 1;
        s.kind = ShapeKind::Circle;
        Place(s, at, {1, 0}, radius, radius, 1, TriggerArea::kAllLayers);
    }
    // Every area placed again where it is: nothing moved.
    void Keep() {
        for (Shape& s : shapes) Place(s, {s.cx, s.cy}, {s.ux, s.uy}, s.e0, s.e1, s.layerBit, s.mask);
    }
    // One step; its events as lines. Enters are marked heard, as the World does.
    Lines Run() {
        step(shapes, contacts, events, 2.0f, 100);
        Lines out;
        auto note = [&](const char* what, const std::vector<Event>& list) {
            for (const Event& e : list)
                out.push_back(std::string(what) + " " + std::to_string(e.a) + "-" + std::to_string(e.b));
        };
        note("leave", events.leaves);
        note("enter", events.enters);
        note("stay", events.stays);
        for (const Event& e : events.enters) contacts[e.contact].entered = true;
        return out;
    }
    Lines End() {
        std::vector<Event> leaves;
        EndContactsOfDead(shapes, contacts, leaves);
        Lines out;
        for (const Event& e : leaves) out.push_back("leave " + std::to_string(e.a) + "-" + std::to_string(e.b));
        return out;
    }

    std::vector<Shape> shapes;
    std::vector<Contact> contacts;
    Events events;
    Step step;
};

TEST_F(TriggerStep, MovingAreasEnterStayAndLeave) {
    Circle(0, {0, 0});
    Circle(1, {0.8f, 0});
    Circle(2, {10, 0});
    EXPECT_EQ(Run(), Lines{"enter 0-1"});
    Keep();
    EXPECT_EQ(Run(), Lines{"stay 0-1"});  // neither moved: kept without a test
    Circle(1, {0.5f, 0.2f});
    EXPECT_EQ(Run(), Lines{"stay 0-1"});
    Circle(1, {9.2f, 0});
    EXPECT_EQ(Run(), (Lines{"leave 0-1", "enter 1-2"}));
    Keep();
    EXPECT_EQ(Run(), Lines{"stay 1-2"});
}

TEST_F(TriggerStep, EventsFollowTheSerialsNotTheSlots) {
    // Slot 0 holds the youngest area: it comes second in every pair.
    Circle(0, {0, 0}, 0.5f, 9);
    Circle(1, {0.5f, 0}, 0.5f, 2);
    Circle(2, {-0.4f, 0}, 0.5f, 5);
    Circle(3, {10, 0}, 0.5f, 1);
    Circle(4, {10.5f, 0}, 0.5f, 7);
    EXPECT_EQ(Run(), (Lines{"enter 3-4", "enter 1-2", "enter 1-0", "enter 2-0"}));
}

TEST_F(TriggerStep, OneObjectsAreasAndUnmatchedMasksNeverMeet) {
    Circle(0, {0, 0});
    Circle(1, {0.5f, 0});
    shapes[1].owner = shapes[0].owner;
    Circle(2, {20, 0});
    Circle(3, {20.5f, 0});
    Place(shapes[3], {20.5f, 0}, {1, 0}, 0.5f, 0.5f, 1u << 3, ~(1u << 0));  // ignores layer 0
    EXPECT_EQ(Run(), Lines{});
}

TEST_F(TriggerStep, DisabledAndRemovedAreasLeaveOnceAndComeBackFresh) {
    Circle(0, {0, 0});
    Circle(1, {0.5f, 0});
    Circle(2, {-0.5f, 0});
    Run();
    shapes[1].live = false;  // switched off
    EXPECT_EQ(End(), Lines{"leave 0-1"});
    Keep();
    EXPECT_EQ(Run(), Lines{"stay 0-2"});
    shapes[1].live = true;  // on again: not placed since
    shapes[1].placed = false;
    Circle(1, {0.5f, 0});
    EXPECT_EQ(Run(), (Lines{"enter 0-1", "stay 0-2"}));

    // Removed, and its slot taken by a new area far away.
    shapes[2].live = false;
    EXPECT_EQ(End(), Lines{"leave 0-2"});
    shapes[2] = Shape{};
    Circle(2, {30, 0}, 0.5f, 12);
    Keep();
    EXPECT_EQ(Run(), Lines{"stay 0-1"});
}

TEST_F(TriggerStep, AContactWhoseEnterWasSkippedEndsWithoutALeave) {
    // A hook switched an area off before the pair's enter came: nobody heard
    // the contact begin, so nobody hears it end.
    Circle(0, {0, 0});
    Circle(1, {0.5f, 0});
    step(shapes, contacts, events, 2.0f, 100);
    ASSERT_EQ(events.enters.size(), 1u);
    shapes[0].live = false;
    EXPECT_EQ(End(), Lines{});
    EXPECT_TRUE(contacts.empty());
}

TEST_F(TriggerStep, EachAreaListsOnlyItsOwnContactsInContactOrder) {
    Circle(0, {0, 0});
    Circle(1, {0.5f, 0});
    Circle(2, {-0.5f, 0});
    Circle(3, {20, 0});
    Circle(4, {20.5f, 0});
    Run();
    ContactLists lists;
    lists.Build(shapes.size() + 1, contacts);  // one slot more: an area enabled since
    auto others = [&](std::size_t slot) {
        std::vector<std::int32_t> out;
        for (std::uint32_t k = lists.start[slot]; k < lists.start[slot + 1]; ++k) {
            const Contact& c = contacts[lists.contact[k]];
            out.push_back(c.a == static_cast<std::int32_t>(slot) ? c.b : c.a);
        }
        return out;
    };
    EXPECT_EQ(others(0), (std::vector<std::int32_t>{1, 2}));
    EXPECT_EQ(others(1), (std::vector<std::int32_t>{0}));
    EXPECT_EQ(others(2), (std::vector<std::int32_t>{0}));
    EXPECT_EQ(others(3), (std::vector<std::int32_t>{4}));
    EXPECT_TRUE(others(5).empty());
}

TEST(Touching, AnswersFromTheAreasOwnListBetweenSteps) {
    World w;
    auto circle = [&](Vec2 at) {
        GameObject* o = w.CreateObject("c");
        o->transform().SetPosition({at.x, at.y, 0});
        return o->AddComponent<CircleTrigger>();
    };
    CircleTrigger* a = circle({0, 0});
    CircleTrigger* b = circle({0.5f, 0});
    CircleTrigger* c = circle({-0.5f, 0});
    circle({20, 0});
    w.Frame(0.02f);
    EXPECT_EQ(a->Touching(), (std::vector<TriggerArea*>{b, c}));
    EXPECT_EQ(b->Touching(), (std::vector<TriggerArea*>{a}));
    // Switched off: gone from the others' lists at once, before its leave.
    c->SetEnabled(false);
    EXPECT_EQ(a->Touching(), (std::vector<TriggerArea*>{b}));
    EXPECT_TRUE(c->Touching().empty());
    // Enabled since the last step: touching nothing yet.
    CircleTrigger* late = circle({0.2f, 0});
    EXPECT_TRUE(late->Touching().empty());
    w.Frame(0.02f);
    EXPECT_EQ(late->Touching(), (std::vector<TriggerArea*>{a, b}));
}

}  // namespace
