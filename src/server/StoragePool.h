#pragma once
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "server/AccountDatabase.h"
#include "server/RequestHandler.h"

namespace server {

struct ServerCounters;

struct PoolOptions {
    int workers = 8;            // PostgreSQL connections, or SQLite's reader connections
    int queue_limit = 20000;    // jobs waiting at most; more are refused at once
    int group_commit_max = 64;  // SQLite: write transactions in one commit at most
    // PostgreSQL: a worker that takes an account's turn runs up to this many
    // of that account's queued writes in one transaction (1: each alone).
    int account_group_max = 32;
    // How long a worker that runs out of jobs looks for the next before it
    // sleeps (one worker of a lane at a time); 0: it sleeps at once.
    std::chrono::microseconds spin{50};
    // While reads run, SQLite's writer thread runs only on the CPU time that
    // the loops and the readers leave (SCHED_IDLE). It weighs only when
    // every core is busy: then reads keep their rate and writes wait longer
    // for their commit, still answered only once durable. No write waits
    // forever: the scheduler still gives an idle thread a small share of a
    // busy core. Without reads the writer runs as the others do.
    bool writer_idle = false;
};

// The database workers: the event loops hand them their storage jobs and
// go on serving. Each job has a deadline; a job still waiting or running
// then is answered with the job's own refusal ("storage_timeout") and its
// late result is dropped.
//
// Jobs of one account (its key) run one at a time, in order, so a burst on
// one account queues behind itself only; jobs without a key (reads, checks)
// go to whichever worker is free. On SQLite one writer takes the queued
// write jobs in groups and commits each group once, each request answered
// after that commit; the readers have their own connections. Elsewhere all
// workers take reads and writes.
//
// Elsewhere (PostgreSQL) a worker that takes an account's turn also takes
// the writes already queued behind it for that account and runs them in one
// transaction with one commit (RunAccount).
//
// Reads travel in batches: a loop hands over the jobs of one turn at once
// (one lock, one wake-up), and a worker takes the reads waiting in a row and
// runs them in one read transaction, answering each as it is done.
class StoragePool {
public:
    using Clock = std::chrono::steady_clock;

    struct Job {
        AccountStore::Mode mode = AccountStore::Mode::Read;
        std::string key;  // empty: runs on any free worker
        Clock::time_point deadline;
        // Runs on a worker with its store; returns the reply. `answered`
        // turns true when the deadline answered the job meanwhile: work
        // that sees it should roll back rather than commit.
        std::function<HttpReply(AccountStore&, const std::atomic<bool>& answered)> work;
        // The reply when the job cannot run: "storage_timeout", "storage_busy", "storage_unavailable".
        std::function<HttpReply(const char* code)> refusal;
        RequestHandler::Answer answer;
        std::atomic<bool> answered{false};
    };
    using JobPtr = std::shared_ptr<Job>;

    // Opens the workers' connections at once (throws StorageError when it cannot).
    StoragePool(AccountDatabase& db, const PoolOptions& options, ServerCounters* counters = nullptr);
    ~StoragePool();
    StoragePool(const StoragePool&) = delete;
    StoragePool& operator=(const StoragePool&) = delete;

    // Queues a job; it is answered exactly once, by the deadline at the latest.
    void Submit(JobPtr job);
    // Queues a loop's jobs of one turn together; empties `jobs`.
    void Submit(std::vector<JobPtr>& jobs);
    // Stops the workers; jobs not yet run are dropped unanswered.
    void Stop();

private:
    struct Lane;
    void Work(Lane& lane, AccountStore& store);
    void RunGroup(Lane& lane, AccountStore& store, std::vector<JobPtr>& jobs);
    void RunReads(AccountStore& store, std::vector<JobPtr>& jobs);
    void RunAccount(AccountStore& store, std::vector<JobPtr>& jobs);
    void RunEach(AccountStore& store, std::vector<JobPtr>& jobs);
    Lane& LaneOf(const Job& job);
    static size_t Wanted(const Lane& lane);
    void Watch();
    void Finish(const JobPtr& job, HttpReply reply);
    void Refuse(const JobPtr& job, const char* code);

    PoolOptions options_;
    ServerCounters* counters_;
    std::vector<std::unique_ptr<Lane>> lanes_;  // [0] reads; [1] writes when the database has one writer
    std::vector<std::unique_ptr<AccountStore>> stores_;
    std::vector<std::thread> threads_;
    std::thread watcher_;
    std::mutex watch_lock_;
    std::condition_variable watch_wake_;
    bool stopping_ = false;
    std::atomic<uint64_t> read_batches_{0};  // batches of reads answered, for the writer
};

}  // namespace server
