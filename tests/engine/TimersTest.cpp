/*
 * Drives a World frame by frame and checks when the named calls set on one component run. The
 * fixture makes a fresh world and owner for each test; callbacks write into the test's locals, and
 * Run moves the clock on between checks. The cases cover cadence, pausing, cancelling, order
 * within a frame and the owner's removal.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/scene/Timers.h"
#include "engine/scene/World.h"

using namespace engine;

namespace {

struct Owner : Component {};

class Timers : public ::testing::Test {
protected:
    // Runs frames of 0.02 s until the game clock passes `seconds` more.
    void Run(double seconds) {
        // Rounded, because a quotient just under a whole number would lose a frame if cut off.
        int frames = static_cast<int>(std::lround(seconds / 0.02));
        for (int i = 0; i < frames; ++i) world.Frame(0.02f);
    }
    double Now() { return world.time().GameTime(); }
    World world;
    // Declared after world, since members are initialised in that order and this one needs it.
    Owner* owner = world.CreateObject("owner")->AddComponent<Owner>();
};

TEST_F(Timers, RepeatingTimerKeepsItsCadence) {
    std::vector<double> at;
    owner->InvokeRepeating("skill", 1, 2, [&] { at.push_back(Now()); });
    Run(5.5);
    ASSERT_EQ(at.size(), 3u);
    EXPECT_NEAR(at[0], 1, 1e-4);
    EXPECT_NEAR(at[1], 3, 1e-4);
    EXPECT_NEAR(at[2], 5, 1e-4);
}

TEST_F(Timers, StopAtTimeScaleZeroAndResume) {
    int once = 0, repeated = 0, real = 0;
    owner->Invoke("once", 0.5f, [&] { ++once; });
    owner->InvokeRepeating("tick", 0.1f, 0.1f, [&] { ++repeated; });
    owner->Invoke(
        "real", 0.5f, [&] { ++real; }, Clock::Real);
    Run(0.3);
    int before = repeated;
    world.time().SetTimeScale(0);
    Run(2);
    EXPECT_EQ(once, 0);
    EXPECT_EQ(repeated, before);
    EXPECT_EQ(real, 1);  // real time goes on during a pause
    world.time().SetTimeScale(1);
    // 0.3 s before the pause and 0.3 s after it pass the 0.5 s delay; the 2 s between count only
    // for the real clock.
    Run(0.3);
    EXPECT_EQ(once, 1);
    EXPECT_GT(repeated, before);
}

TEST_F(Timers, CancelByNameRemovesPendingAndRepeatingCalls) {
    int a = 0, b = 0, other = 0;
    owner->Invoke("BothEnemy", 0.2f, [&] { ++a; });
    owner->InvokeRepeating("BothEnemy", 0.1f, 0.1f, [&] { ++b; });
    owner->Invoke("Other", 0.2f, [&] { ++other; });
    // Stops between the first repeat at 0.1 s and the calls due at 0.2 s, so the single call is
    // still pending when cancelled.
    Run(0.15);
    EXPECT_EQ(b, 1);
    EXPECT_TRUE(owner->IsInvoking("BothEnemy"));
    owner->CancelInvoke("BothEnemy");
    EXPECT_FALSE(owner->IsInvoking("BothEnemy"));
    Run(1);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 1);
    EXPECT_EQ(other, 1);
}

TEST_F(Timers, RepeatingTimerCanCancelItselfAndBeReplaced) {
    // Two re-arms in the same frame leave a single repeating timer.
    int runs = 0;
    // Cancelling first leaves one timer, due at 1, 2 and 3 s; two would count six runs.
    auto arm = [&] {
        owner->CancelInvoke("YuJianShu");
        owner->InvokeRepeating("YuJianShu", 1, 1, [&] { ++runs; });
    };
    arm();
    arm();
    Run(3.01);
    EXPECT_EQ(runs, 3);
    int self = 0;
    owner->InvokeRepeating("self", 0.1f, 0.1f, [&] {
        if (++self == 2) owner->CancelInvoke("self");
    });
    Run(1);
    EXPECT_EQ(self, 2);
}

TEST_F(Timers, DueInOneFrameRunInDueOrderTiesInSetOrder) {
    std::vector<std::string> order;
    owner->Invoke("c", 0.30f, [&] { order.push_back("c"); });
    owner->Invoke("a", 0.10f, [&] { order.push_back("a"); });
    owner->Invoke("b1", 0.20f, [&] { order.push_back("b1"); });
    owner->Invoke("b2", 0.20f, [&] { order.push_back("b2"); });
    world.Frame(0.5f);  // one long frame: all four are due
    EXPECT_EQ(order, (std::vector<std::string>{"a", "b1", "b2", "c"}));
}

TEST_F(Timers, OwnerGoneMeansNeverRuns) {
    int runs = 0;
    owner->Invoke("later", 0.5f, [&] { ++runs; });
    owner->InvokeRepeating("rep", 0.1f, 0.1f, [&] { ++runs; });
    world.Destroy(&owner->gameObject());
    world.Frame(0.02f);
    Run(1);
    EXPECT_EQ(runs, 0);
}

TEST_F(Timers, APauseDuringAFrameStopsWhatIsStillDueInIt) {
    struct Pauser : Component {
        int steps = 0;
        void FixedUpdate() override {
            if (++steps == 1) time().SetTimeScale(0);  // a level-up reached in a physics step
        }
    };
    int timer = 0;
    owner->Invoke("spawn", 0.05f, [&] { ++timer; });
    auto* p = world.CreateObject("p")->AddComponent<Pauser>();
    world.Frame(0.1f);  // five steps and the timer were due
    EXPECT_EQ(p->steps, 1);
    EXPECT_EQ(timer, 0);
    world.time().SetTimeScale(1);
    // This frame alone is shorter than the 0.05 s delay: the call runs because the time of the
    // paused frame already counted.
    world.Frame(0.02f);
    EXPECT_EQ(timer, 1);
}

TEST_F(Timers, ZeroDelayRunsInTheNextTimerPass) {
    int runs = 0;
    owner->InvokeRepeating("now", 0, 1, [&] { ++runs; });
    world.Frame(0.02f);
    EXPECT_EQ(runs, 1);
    Run(1);
    // About 1.02 s have passed: one run in the first frame, one about a second later, and a third
    // not due before 2 s.
    EXPECT_EQ(runs, 2);
}

}  // namespace
