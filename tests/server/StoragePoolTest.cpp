// The storage pool: one account's jobs take turns without holding up the
// others, every job is answered by its deadline, a full queue is refused.
#include <gtest/gtest.h>

#include <sched.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "server/AccountDatabase.h"
#include "server/MemoryStore.h"
#include "server/Metrics.h"
#include "server/StoragePool.h"
#include "support/TempDir.h"

namespace {

using namespace std::chrono_literals;
using server::StoragePool;

// A gate that jobs wait at until the test opens it.
struct Gate {
    std::mutex m;
    std::condition_variable cv;
    bool open = false;
    void Wait() {
        std::unique_lock<std::mutex> lock(m);
        cv.wait(lock, [&] { return open; });
    }
    void Open() {
        std::lock_guard<std::mutex> lock(m);
        open = true;
        cv.notify_all();
    }
};

struct Answered {
    std::promise<server::HttpReply> promise;
    std::future<server::HttpReply> future = promise.get_future();
    std::atomic<int> calls{0};
};

StoragePool::JobPtr Job(const std::string& key, std::chrono::milliseconds deadline, std::function<void()> body,
                        Answered& answered) {
    auto job = std::make_shared<StoragePool::Job>();
    job->mode = server::AccountStore::Mode::Write;
    job->key = key;
    job->deadline = StoragePool::Clock::now() + deadline;
    job->work = [body](server::AccountStore&, const std::atomic<bool>&) {
        body();
        server::HttpReply r;
        r.body = "done";
        return r;
    };
    job->refusal = [](const char* code) {
        server::HttpReply r;
        r.status = 503;
        r.body = code;
        return r;
    };
    job->answer = [&answered](server::HttpReply r) {
        if (answered.calls++ == 0) answered.promise.set_value(std::move(r));
    };
    return job;
}

}  // namespace

TEST(StoragePoolTest, OneAccountsBurstQueuesBehindThatAccountOnly) {
    server::MemoryStore db;
    server::PoolOptions options;
    options.workers = 4;
    StoragePool pool(db, options);
    Gate gate;
    std::atomic<bool> second_started{false};
    Answered a1, a2, b;
    pool.Submit(Job(
        "uA", 5000ms, [&] { gate.Wait(); }, a1));
    pool.Submit(Job(
        "uA", 5000ms, [&] { second_started = true; }, a2));
    pool.Submit(Job(
        "uB", 5000ms, [] {}, b));
    // B is served while A's first job holds its worker; A's second waits its turn.
    ASSERT_EQ(b.future.wait_for(2s), std::future_status::ready);
    EXPECT_EQ(b.future.get().body, "done");
    EXPECT_FALSE(second_started);
    gate.Open();
    ASSERT_EQ(a2.future.wait_for(2s), std::future_status::ready);
    EXPECT_TRUE(second_started);
    EXPECT_EQ(a1.future.get().body, "done");
}

TEST(StoragePoolTest, AJobStillRunningAtItsDeadlineIsAnsweredOnceWithATimeout) {
    server::MemoryStore db;
    server::Metrics metrics(1);
    StoragePool pool(db, server::PoolOptions{}, &metrics.counters);
    Gate gate;
    Answered hung, queued;
    auto start = std::chrono::steady_clock::now();
    pool.Submit(Job(
        "uA", 200ms, [&] { gate.Wait(); }, hung));
    pool.Submit(Job(
        "uA", 200ms, [] {}, queued));  // waits behind it, and times out too
    ASSERT_EQ(hung.future.wait_for(2s), std::future_status::ready);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
    server::HttpReply r = hung.future.get();
    EXPECT_EQ(r.status, 503);
    EXPECT_EQ(r.body, "storage_timeout");
    EXPECT_EQ(r.retry_after_seconds, 1);
    ASSERT_EQ(queued.future.wait_for(2s), std::future_status::ready);
    EXPECT_EQ(queued.future.get().body, "storage_timeout");
    gate.Open();  // the late result is dropped
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(hung.calls, 1);
    EXPECT_EQ(metrics.counters.storage_timeouts, 2u);
}

TEST(StoragePoolTest, AFullQueueIsRefusedAtOnce) {
    server::MemoryStore db;
    server::PoolOptions options;
    options.workers = 1;
    options.queue_limit = 2;
    StoragePool pool(db, options);
    Gate gate;
    Answered a, b, c;
    pool.Submit(Job(
        "", 5000ms, [&] { gate.Wait(); }, a));
    pool.Submit(Job(
        "", 5000ms, [] {}, b));
    pool.Submit(Job(
        "", 5000ms, [] {}, c));
    ASSERT_EQ(c.future.wait_for(1s), std::future_status::ready);
    EXPECT_EQ(c.future.get().body, "storage_busy");
    gate.Open();
    EXPECT_EQ(a.future.get().body, "done");
    EXPECT_EQ(b.future.get().body, "done");
}

// Reads handed over together share one read transaction; each must still
// see every write answered before it was handed over, batch after batch,
// whether an idle worker spins for the next job or sleeps at once.
class StoragePoolSpinTest : public ::testing::TestWithParam<int> {};

TEST_P(StoragePoolSpinTest, ReadsTogetherSeeEveryWriteAnsweredBeforeThem) {
    TempDir dir;
    auto db = server::AccountDatabase::Open("sqlite:" + dir.File("a.db"), {});
    server::PoolOptions options;
    options.workers = 2;
    options.spin = std::chrono::microseconds(GetParam());
    StoragePool pool(*db, options);
    int32_t uid = 0;
    auto write = [&](int32_t gold) {
        Answered wrote;
        auto job = Job(
            "u1", 5000ms, [] {}, wrote);
        job->work = [&](server::AccountStore& store, const std::atomic<bool>&) {
            store.Run(server::AccountStore::Mode::Write, [&](server::AccountTx& tx) {
                RoleBaseData role;
                role.Gold = gold;
                if (uid == 0) uid = *tx.CreateAccount("device", "PC", role, 0);
                else tx.PutRole(uid, role);
                return true;
            });
            return server::HttpReply{};
        };
        pool.Submit(job);
        wrote.future.get();
    };
    for (int32_t gold = 1; gold <= 3; ++gold) {
        write(gold);
        std::vector<std::unique_ptr<Answered>> answers;
        std::vector<StoragePool::JobPtr> batch;
        for (int i = 0; i < 6; ++i) {
            answers.push_back(std::make_unique<Answered>());
            auto job = Job(
                "", 5000ms, [] {}, *answers.back());
            job->mode = server::AccountStore::Mode::Read;
            job->work = [&uid](server::AccountStore& store, const std::atomic<bool>&) {
                server::HttpReply r;
                store.Run(server::AccountStore::Mode::Read, [&](server::AccountTx& tx) {
                    r.body = std::to_string(tx.GetRole(uid)->Gold);
                    return true;
                });
                return r;
            };
            batch.push_back(job);
        }
        pool.Submit(batch);
        for (auto& a : answers) EXPECT_EQ(a->future.get().body, std::to_string(gold));
    }
}

INSTANTIATE_TEST_SUITE_P(Spin, StoragePoolSpinTest, ::testing::Values(50, 0));

// Reads queue behind a reader that is busy rather than wake another; when
// that reader does not come back (a hung database), a sleeping worker takes
// them after all, long before their deadline.
TEST(StoragePoolTest, ReadsBehindAStuckReaderGoToAnotherWorker) {
    server::MemoryStore db;
    server::PoolOptions options;
    options.workers = 2;
    StoragePool pool(db, options);
    Gate gate;
    Answered stuck, next;
    auto a = Job(
        "", 5000ms, [&] { gate.Wait(); }, stuck);
    a->mode = server::AccountStore::Mode::Read;
    pool.Submit(a);
    std::this_thread::sleep_for(50ms);  // the other worker has gone to sleep
    auto b = Job(
        "", 5000ms, [] {}, next);
    b->mode = server::AccountStore::Mode::Read;
    pool.Submit(b);
    ASSERT_EQ(next.future.wait_for(1s), std::future_status::ready);
    EXPECT_EQ(next.future.get().body, "done");
    gate.Open();
    EXPECT_EQ(stuck.future.get().body, "done");
}

// While reads run, SQLite's writer runs on idle time only; under a flood of
// reads that keeps every core busy its writes must still be committed and
// answered, each well within its deadline, not starve behind the readers.
TEST(StoragePoolTest, WritesStillCompleteUnderAReadFloodOnEveryCore) {
    // One core for the pool, so that three busy readers leave it no idle time.
    cpu_set_t before, one;
    ASSERT_EQ(sched_getaffinity(0, sizeof before, &before), 0);
    CPU_ZERO(&one);
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &before)) {
            CPU_SET(cpu, &one);
            break;
        }
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    {
        TempDir dir;
        auto db = server::AccountDatabase::Open("sqlite:" + dir.File("a.db"), {});
        server::PoolOptions options;
        options.workers = 3;
        options.spin = std::chrono::microseconds(0);
        options.writer_idle = true;
        StoragePool pool(*db, options);

        // Reads of 2 ms each, every one answered followed by the next, so
        // that the three readers are always busy.
        std::atomic<bool> stop{false};
        std::atomic<int> flooding{0};
        std::function<void()> read = [&] {
            auto job = std::make_shared<StoragePool::Job>();
            job->deadline = StoragePool::Clock::now() + 20s;
            job->work = [](server::AccountStore&, const std::atomic<bool>&) {
                auto until = std::chrono::steady_clock::now() + 2ms;
                while (std::chrono::steady_clock::now() < until) {
                }
                return server::HttpReply{};
            };
            job->refusal = [](const char*) { return server::HttpReply{}; };
            job->answer = [&](server::HttpReply) {
                if (!stop.load()) read();
                else --flooding;
            };
            pool.Submit(job);
        };
        for (int i = 0; i < 6; ++i) {
            ++flooding;
            read();
        }
        std::this_thread::sleep_for(50ms);  // the readers are busy

        std::atomic<int> on_idle_time{0};
        std::vector<std::unique_ptr<Answered>> writes;
        for (int i = 0; i < 20; ++i) {
            writes.push_back(std::make_unique<Answered>());
            auto job = Job(
                "u" + std::to_string(i), 3000ms, [] {}, *writes.back());
            job->work = [&on_idle_time, i](server::AccountStore& store, const std::atomic<bool>&) {
                if (sched_getscheduler(0) == SCHED_IDLE) ++on_idle_time;
                store.Run(server::AccountStore::Mode::Write, [&](server::AccountTx& tx) {
                    return tx.CreateAccount("device-" + std::to_string(i), "PC", RoleBaseData{}, 0).has_value();
                });
                server::HttpReply r;
                r.body = "done";
                return r;
            };
            pool.Submit(job);
        }
        for (auto& w : writes) {
            ASSERT_EQ(w->future.wait_for(3500ms), std::future_status::ready);
            EXPECT_EQ(w->future.get().body, "done");
        }
        EXPECT_EQ(on_idle_time.load(), 20);
        stop = true;
        while (flooding.load() > 0) std::this_thread::sleep_for(1ms);
    }
    sched_setaffinity(0, sizeof before, &before);
}
