// The verifier processes: jobs through the protocol, a process that dies or
// hangs started again, a full queue refused.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "server/Metrics.h"
#include "server/VerifierPool.h"

using server::Verdict;
using Kind = server::Verdict::Kind;

namespace {

server::VerifierOptions Fake(int workers, int timeout_seconds = 10) {
    server::VerifierOptions o;
    o.command = {BW_FAKE_VERIFIER, "--serve"};
    o.workers = workers;
    o.timeout_seconds = timeout_seconds;
    return o;
}

// One job, its verdict waited for.
Verdict Verify(server::VerifierPool& pool, const std::string& record, uint64_t seed = 42, int32_t level = 2) {
    auto got = std::make_shared<std::promise<Verdict>>();
    auto verdict = got->get_future();
    server::VerifyJob job{seed, level, R"({"role":{"Gold":5}})", record,
                          [got](const Verdict& v) { got->set_value(v); }};
    if (!pool.Submit(std::move(job))) {
        Verdict full;
        full.code = "queue_full";
        return full;
    }
    return verdict.get();
}

}  // namespace

TEST(VerifierPoolTest, VerdictsComeBackAsTheVerifierGaveThem) {
    server::ServerCounters counters;
    server::VerifierPool pool(Fake(1), &counters);
    Verdict win = Verify(pool, "win 42 2 17");
    EXPECT_EQ(win.kind, Kind::Win);
    EXPECT_EQ(win.kills, 17);
    EXPECT_EQ(win.hero_level, 9);
    EXPECT_EQ(win.frames, 13830);
    EXPECT_EQ(win.hash, "00112233aabbccdd");
    Verdict refused = Verify(pool, "refuse 42 2 record_diverged");
    EXPECT_EQ(refused.kind, Kind::Refused);
    EXPECT_EQ(refused.code, "record_diverged");
    // The job's seed and chapter reach it: a record of another seed is not this job's.
    EXPECT_EQ(Verify(pool, "win 43 2 17").code, "record_mismatch");
    // A record's bytes may hold anything, a newline or a zero byte too.
    EXPECT_EQ(Verify(pool, std::string("win 42 2 5\n\0\xff", 14)).kind, Kind::Win);
    EXPECT_EQ(pool.Started(), 1u);  // one process served them all
    EXPECT_EQ(counters.verify_wins.load(), 2u);
    EXPECT_EQ(counters.verify_refused.load(), 2u);
    EXPECT_EQ(counters.verify_queued.load(), 0);
}

TEST(VerifierPoolTest, AProcessThatDiesOrHangsIsStartedAgain) {
    server::ServerCounters counters;
    server::VerifierPool pool(Fake(1, 1), &counters);
    EXPECT_EQ(Verify(pool, "crash 42 2").kind, Kind::Unavailable);
    EXPECT_EQ(Verify(pool, "win 42 2 3").kind, Kind::Win);
    EXPECT_EQ(pool.Started(), 2u);

    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Verify(pool, "hang 42 2").kind, Kind::Unavailable);
    auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_GE(waited, std::chrono::milliseconds(900));
    EXPECT_LT(waited, std::chrono::seconds(5));
    EXPECT_EQ(Verify(pool, "win 42 2 3").kind, Kind::Win);
    EXPECT_EQ(pool.Started(), 3u);
    EXPECT_EQ(counters.verify_unavailable.load(), 2u);
    EXPECT_EQ(counters.verify_restarts.load(), 2u);
}

TEST(VerifierPoolTest, AFullQueueIsRefusedAndAMissingProgramAnswersUnavailable) {
    server::VerifierOptions o = Fake(1);
    o.queue_limit = 2;
    server::VerifierPool pool(o);
    // Two wait (and one may already run): the next is refused at once.
    std::vector<std::future<Verdict>> waiting;
    int taken = 0;
    for (int i = 0; i < 10; ++i) {
        auto got = std::make_shared<std::promise<Verdict>>();
        if (!pool.Submit({42, 2, "{\"role\":{}}", "slow 42 2 300", [got](const Verdict& v) { got->set_value(v); }}))
            break;
        waiting.push_back(got->get_future());
        ++taken;
    }
    EXPECT_GE(taken, 2);
    EXPECT_LE(taken, 3);
    for (auto& w : waiting) EXPECT_EQ(w.get().kind, Kind::Win);

    server::VerifierOptions missing = Fake(1);
    missing.command[0] = "/nonexistent/bladewave-verify";
    server::VerifierPool none(missing);
    EXPECT_EQ(Verify(none, "win 42 2 1").kind, Kind::Unavailable);
}

TEST(VerifierPoolTest, StopAnswersTheWaitingJobs) {
    auto pool = std::make_unique<server::VerifierPool>(Fake(1));
    std::vector<std::future<Verdict>> waiting;
    for (int i = 0; i < 3; ++i) {
        auto got = std::make_shared<std::promise<Verdict>>();
        waiting.push_back(got->get_future());
        pool->Submit({42, 2, "{\"role\":{}}", "hang 42 2", [got](const Verdict& v) { got->set_value(v); }});
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    auto start = std::chrono::steady_clock::now();
    pool->Stop();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));  // not the hung job's time-out
    for (auto& w : waiting) EXPECT_EQ(w.get().kind, Kind::Unavailable);
}

// The server's pool: processes start with it and a dead one is replaced at
// once, before the next record comes.
TEST(VerifierPoolTest, AKeptPoolStartsItsProcessesAtOnceAndReplacesTheDead) {
    server::VerifierOptions o = Fake(2);
    o.keep_running = true;
    server::VerifierPool pool(o);
    auto started = [&](uint64_t n) {
        for (int i = 0; i < 200 && pool.Started() < n; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return pool.Started();
    };
    EXPECT_EQ(started(2), 2u);
    EXPECT_EQ(Verify(pool, "crash 42 2").kind, Kind::Unavailable);
    EXPECT_EQ(started(3), 3u);
    EXPECT_EQ(Verify(pool, "win 42 2 1").kind, Kind::Win);
    EXPECT_EQ(pool.Started(), 3u);
}
