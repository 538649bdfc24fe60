#include "server/StoragePool.h"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "engine/core/Log.h"
#include "server/Metrics.h"

namespace server {

struct StoragePool::Lane {
    struct Entry {
        std::string key;  // a keyed account's turn: its oldest job
        JobPtr job;       // or a job without a key
    };
    struct KeyState {
        std::deque<JobPtr> jobs;
        bool running = false;
    };
    std::mutex lock;
    std::condition_variable wake;
    std::deque<Entry> ready;
    std::unordered_map<std::string, KeyState> keys;
    std::vector<JobPtr> running;
    size_t queued = 0;  // waiting and running
    bool group = false;
    bool stopping = false;
    int sleepers = 0;                // workers asleep on `wake`
    bool spinning = false;           // a worker looks for jobs without sleeping
    int reading = 0;                 // workers running a batch of reads
    size_t ready_reads = 0;          // entries in `ready` that are reads without a key
    std::atomic<size_t> waiting{0};  // entries in `ready`, for the worker that spins
};

namespace {
// Reads a worker takes in one go, to run in one read transaction. A loop's
// turn hands over about as many as it has busy connections. Batches, one
// spinner and no needless wake-ups took bench/server/reads.sh from 36 to 30
// µs of CPU and from 0.87 to 0.62 context switches per read (rate beside
// nginx: 0.48 to 0.51-0.60 on a shared machine); what is left is mostly the
// kernel waking the threads on either side of the hand-over.
constexpr size_t kReadBatch = 16;

bool IsRead(const StoragePool::Job& job) { return job.mode == AccountStore::Mode::Read && job.key.empty(); }

// True when this thread may come back from idle time: Linux lets a thread
// leave SCHED_IDLE only with CAP_SYS_NICE or an RLIMIT_NICE that allows its
// nice value (20 for nice 0). Without that the writer would stay on idle
// time for good, and writes alone would lose the cores they could use.
bool MayLeaveIdle() {
    const auto self = static_cast<id_t>(gettid());
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, self);
    if (errno != 0) return false;
    rlimit limit{};
    if (getrlimit(RLIMIT_NICE, &limit) == 0 && limit.rlim_cur >= static_cast<rlim_t>(20 - nice)) return true;
    // CAP_SYS_NICE: the thread may also lower its nice value.
    if (nice > -20 && setpriority(PRIO_PROCESS, self, nice - 1) == 0) {
        setpriority(PRIO_PROCESS, self, nice);
        return true;
    }
    return false;
}

// This thread runs only on the CPU time the others leave (SCHED_IDLE), or
// again as the others do; false when the kernel refused.
bool SetIdle(bool idle) {
    sched_param none{};
    if (sched_setscheduler(0, idle ? SCHED_IDLE : SCHED_OTHER, &none) == 0) return true;
    engine::Log(std::string("storage: the writer keeps its priority: ") + strerror(errno));
    return false;
}

// Waits until `waiting` is not 0 or `spin` has passed; true when it is not 0.
bool Spin(const std::atomic<size_t>& waiting, std::chrono::microseconds spin) {
    auto until = std::chrono::steady_clock::now() + spin;
    while (true) {
        for (int i = 0; i < 64; ++i) {
            if (waiting.load(std::memory_order_acquire) != 0) return true;
#if defined(__x86_64__) || defined(__i386__)
            __builtin_ia32_pause();
#endif
        }
        if (std::chrono::steady_clock::now() >= until) return false;
    }
}
}  // namespace

StoragePool::StoragePool(AccountDatabase& db, const PoolOptions& options, ServerCounters* counters)
    : options_(options), counters_(counters) {
    options_.workers = std::max(1, options_.workers);
    options_.group_commit_max = std::max(1, options_.group_commit_max);
    options_.account_group_max = std::max(1, options_.account_group_max);
    lanes_.push_back(std::make_unique<Lane>());
    std::vector<Lane*> lane_of;
    for (int i = 0; i < options_.workers; ++i) {
        stores_.push_back(db.Connect());
        lane_of.push_back(lanes_[0].get());
    }
    if (db.SingleWriter()) {
        lanes_.push_back(std::make_unique<Lane>());
        lanes_[1]->group = true;
        stores_.push_back(db.ConnectWriter());
        lane_of.push_back(lanes_[1].get());
    }
    for (size_t i = 0; i < stores_.size(); ++i)
        threads_.emplace_back([this, lane = lane_of[i], store = stores_[i].get()] {
            pthread_setname_np(pthread_self(), lane->group ? "bw-writer" : "bw-reader");
            Work(*lane, *store);
        });
    watcher_ = std::thread([this] {
        pthread_setname_np(pthread_self(), "bw-watch");
        Watch();
    });
}

StoragePool::~StoragePool() { Stop(); }

void StoragePool::Stop() {
    for (auto& lane : lanes_) {
        std::lock_guard<std::mutex> lock(lane->lock);
        lane->stopping = true;
        lane->waiting.store(1);  // no more spinning
        lane->wake.notify_all();
    }
    {
        std::lock_guard<std::mutex> lock(watch_lock_);
        stopping_ = true;
        watch_wake_.notify_all();
    }
    for (auto& t : threads_)
        if (t.joinable()) t.join();
    if (watcher_.joinable()) watcher_.join();
}

void StoragePool::Finish(const JobPtr& job, HttpReply reply) {
    if (!job->answered.exchange(true)) job->answer(std::move(reply));
}

void StoragePool::Refuse(const JobPtr& job, const char* code) {
    if (job->answered.exchange(true)) return;
    if (counters_) {
        if (std::string_view(code) == "storage_timeout")
            counters_->storage_timeouts.fetch_add(1, std::memory_order_relaxed);
        else if (std::string_view(code) == "storage_busy")
            counters_->storage_busy.fetch_add(1, std::memory_order_relaxed);
    }
    HttpReply reply = job->refusal(code);
    reply.retry_after_seconds = 1;
    job->answer(std::move(reply));
}

// The sleeping workers to wake for what waits: a worker per batch of reads
// and per other job, less the workers that take them next anyway (the one
// that spins, and those running reads, which are done within microseconds).
// Each wake-up costs about as much as a read, so reads queue behind a busy
// reader rather than wake another.
size_t StoragePool::Wanted(const Lane& lane) {
    if (lane.ready.empty()) return 0;
    size_t need =
        lane.group ? 1 : (lane.ready_reads + kReadBatch - 1) / kReadBatch + lane.ready.size() - lane.ready_reads;
    size_t soon = (lane.spinning ? 1 : 0) + static_cast<size_t>(lane.reading);
    size_t wanted = need > soon ? need - soon : 0;
    return std::min(wanted, static_cast<size_t>(lane.sleepers));
}

StoragePool::Lane& StoragePool::LaneOf(const Job& job) {
    return job.mode == AccountStore::Mode::Write && lanes_.size() > 1 ? *lanes_[1] : *lanes_[0];
}

void StoragePool::Submit(JobPtr job) {
    std::vector<JobPtr> one;
    one.push_back(std::move(job));
    Submit(one);
}

void StoragePool::Submit(std::vector<JobPtr>& jobs) {
    std::vector<JobPtr> refused;
    for (auto& lane_ptr : lanes_) {
        Lane& lane = *lane_ptr;
        size_t wake = 0;
        {
            std::unique_lock<std::mutex> lock(lane.lock, std::defer_lock);
            for (auto& job : jobs) {
                if (!job || &LaneOf(*job) != &lane) continue;
                if (!lock) lock.lock();
                if (lane.queued >= static_cast<size_t>(options_.queue_limit) || lane.stopping) {
                    refused.push_back(std::move(job));
                    continue;
                }
                ++lane.queued;
                if (counters_) counters_->storage_queued.fetch_add(1, std::memory_order_relaxed);
                if (job->key.empty()) {
                    if (IsRead(*job)) ++lane.ready_reads;
                    lane.ready.push_back({std::string(), std::move(job)});
                } else {
                    auto& state = lane.keys[job->key];
                    state.jobs.push_back(job);
                    if (!state.running && state.jobs.size() == 1) lane.ready.push_back({job->key, nullptr});
                    job = nullptr;
                }
            }
            if (!lock) continue;
            lane.waiting.store(lane.ready.size(), std::memory_order_release);
            wake = Wanted(lane);
        }
        for (size_t i = 0; i < wake; ++i) lane.wake.notify_one();
    }
    jobs.clear();
    for (auto& job : refused) Refuse(job, "storage_busy");
}

void StoragePool::Work(Lane& lane, AccountStore& store) {
    const size_t take = lane.group ? static_cast<size_t>(options_.group_commit_max) : kReadBatch;
    std::vector<JobPtr> jobs;
    std::vector<JobPtr> live;
    bool reads = false;  // `jobs` is a batch of reads
    uint64_t reads_seen = 0;
    bool idle = false;  // the writer runs on idle time
    bool may_idle = lane.group && options_.writer_idle && MayLeaveIdle();
    if (lane.group && options_.writer_idle && !may_idle)
        engine::Log("storage: the writer keeps its priority while reads run (it needs CAP_SYS_NICE or RLIMIT_NICE 20 "
                    "to step back)");
    while (true) {
        jobs.clear();
        live.clear();
        {
            std::unique_lock<std::mutex> lock(lane.lock);
            if (lane.ready.empty() && !lane.spinning && !lane.stopping && options_.spin.count() > 0) {
                lane.spinning = true;
                lock.unlock();
                Spin(lane.waiting, options_.spin);
                lock.lock();
                lane.spinning = false;
            }
            while (!lane.stopping && lane.ready.empty()) {
                ++lane.sleepers;
                lane.wake.wait(lock);
                --lane.sleepers;
            }
            if (lane.stopping) return;
            while (!lane.ready.empty() && jobs.size() < take) {
                // Reads in a row go together; a job with a key, or a write,
                // runs alone (the writer's lane groups its writes instead).
                bool read = lane.ready.front().job && IsRead(*lane.ready.front().job);
                if (!lane.group && !read && !jobs.empty()) break;
                Lane::Entry e = std::move(lane.ready.front());
                lane.ready.pop_front();
                if (read) --lane.ready_reads;
                Lane::KeyState* state = nullptr;
                if (!e.job) {
                    state = &lane.keys[e.key];
                    e.job = std::move(state->jobs.front());
                    state->jobs.pop_front();
                    state->running = true;
                }
                lane.running.push_back(e.job);
                jobs.push_back(std::move(e.job));
                if (!lane.group && !read) {
                    // An account's turn: the writes queued behind it come
                    // along, to share its transaction (RunAccount).
                    while (state && jobs.front()->mode == AccountStore::Mode::Write && !state->jobs.empty() &&
                           jobs.size() < static_cast<size_t>(options_.account_group_max) &&
                           state->jobs.front()->mode == AccountStore::Mode::Write) {
                        lane.running.push_back(state->jobs.front());
                        jobs.push_back(std::move(state->jobs.front()));
                        state->jobs.pop_front();
                    }
                    break;
                }
            }
            lane.waiting.store(lane.ready.size(), std::memory_order_release);
            reads = !lane.group && IsRead(*jobs.front());
            if (reads) ++lane.reading;
            // More waits than this worker took: another takes over.
            if (Wanted(lane) > 0) lane.wake.notify_one();
        }
        // The writer steps back while reads run: on idle time when reads
        // were answered since its previous group, as the others otherwise
        // (so writes alone keep every core they can use).
        if (may_idle) {
            uint64_t now = read_batches_.load(std::memory_order_relaxed);
            if ((now != reads_seen) != idle) {
                if (SetIdle(now != reads_seen)) idle = !idle;
                else may_idle = false;  // refused: no more tries (and no log line per group)
            }
            reads_seen = now;
        }
        // Jobs past their deadline are answered so and not run.
        auto now = Clock::now();
        for (auto& job : jobs) {
            if (job->answered.load() || now > job->deadline) Refuse(job, "storage_timeout");
            else live.push_back(job);
        }
        if (!live.empty()) {
            if (lane.group) RunGroup(lane, store, live);
            else if (!reads && live.size() > 1) RunAccount(store, live);
            else RunReads(store, live);
        }
        std::lock_guard<std::mutex> lock(lane.lock);
        if (reads) {
            --lane.reading;
            read_batches_.fetch_add(1, std::memory_order_relaxed);
        }
        for (auto& job : jobs) {
            auto it = std::find(lane.running.begin(), lane.running.end(), job);
            if (it != lane.running.end()) {
                *it = std::move(lane.running.back());
                lane.running.pop_back();
            }
            --lane.queued;
            if (counters_) counters_->storage_queued.fetch_sub(1, std::memory_order_relaxed);
            if (job->key.empty()) continue;
            auto state = lane.keys.find(job->key);
            // An account's group ends its turn once, at its first job.
            if (state == lane.keys.end() || !state->second.running) continue;
            state->second.running = false;
            if (state->second.jobs.empty()) {
                lane.keys.erase(state);
            } else {
                lane.ready.push_back({job->key, nullptr});
                lane.waiting.store(lane.ready.size(), std::memory_order_release);
                if (Wanted(lane) > 0) lane.wake.notify_one();
            }
        }
    }
}

// The jobs a reader took: one job runs as it is; reads taken together share
// one read transaction. Each is answered as soon as it is done.
void StoragePool::RunReads(AccountStore& store, std::vector<JobPtr>& jobs) {
    bool together = false;
    if (jobs.size() > 1) {
        try {
            together = store.BeginReads();
        } catch (const std::exception& e) {
            engine::Log(std::string("storage: ") + e.what());
        }
    }
    RunEach(store, jobs);
    if (together) store.EndReads();
}

// Each job on its own, in turn, answered as soon as it is done; a job whose
// deadline came meanwhile is passed over (it was answered then).
void StoragePool::RunEach(AccountStore& store, std::vector<JobPtr>& jobs) {
    for (auto& job : jobs) {
        if (job->answered.load()) continue;
        HttpReply reply;
        try {
            reply = job->work(store, job->answered);
        } catch (const std::exception& e) {
            engine::Log(std::string("storage: ") + e.what());
            reply = job->refusal("storage_unavailable");
        }
        Finish(job, std::move(reply));
    }
}

// The write jobs of one turn, each in its own savepoint of one transaction;
// every reply waits for the commit, so it is sent once its data is durable.
void StoragePool::RunGroup(Lane&, AccountStore& store, std::vector<JobPtr>& jobs) {
    bool grouped = false;
    try {
        grouped = store.BeginGroup();
    } catch (const std::exception& e) {
        engine::Log(std::string("storage: ") + e.what());
        for (auto& job : jobs) Refuse(job, "storage_unavailable");
        return;
    }
    std::vector<HttpReply> replies(jobs.size());
    size_t done = 0;
    bool broken = false;
    for (; done < jobs.size(); ++done) {
        try {
            replies[done] = jobs[done]->work(store, jobs[done]->answered);
        } catch (const std::exception& e) {
            engine::Log(std::string("storage: ") + e.what());
            replies[done] = jobs[done]->refusal("storage_unavailable");
        }
        if (!grouped) {
            Finish(jobs[done], std::move(replies[done]));
            if (counters_) {
                counters_->storage_commits.fetch_add(1, std::memory_order_relaxed);
                counters_->storage_transactions.fetch_add(1, std::memory_order_relaxed);
            }
        } else if (store.GroupBroken()) {
            broken = true;
            break;
        }
    }
    if (!grouped) return;
    try {
        if (broken) throw StorageError("the database ended a group commit's transaction", false);
        store.CommitGroup();
    } catch (const std::exception& e) {
        engine::Log(std::string("storage: ") + e.what());
        store.RollbackGroup();
        for (auto& job : jobs) Refuse(job, "storage_unavailable");
        return;
    }
    if (counters_) {
        counters_->storage_commits.fetch_add(1, std::memory_order_relaxed);
        counters_->storage_transactions.fetch_add(jobs.size(), std::memory_order_relaxed);
    }
    for (size_t i = 0; i < jobs.size(); ++i) Finish(jobs[i], std::move(replies[i]));
}

// One account's writes that queued behind each other, in one transaction:
// each request in its own savepoint, so a refusal undoes only its own
// changes, and every reply waits for the one commit. Without this each
// write of a hot account waits for the commit of the one before it, one
// commit in flight per account (bench/server/pg_writes.sh, 16 accounts, 64
// clients, pool 8, fsync on, medians of 4 alternating rounds: 6,206 against
// 8,732 writes a second with groups; with pool 32 PostgreSQL's own five
// cores were the bound either way, 6,732 against 6,977). A database
// error anywhere means nothing was committed: each request then runs again
// on its own, with its own retries, as it would have without the group. A
// commit that failed without a word (a lost connection) may have committed:
// each request is then answered storage_unavailable, as a lone one would be.
void StoragePool::RunAccount(AccountStore& store, std::vector<JobPtr>& jobs) {
    bool grouped = false;
    try {
        grouped = store.BeginGroup();
    } catch (const std::exception& e) {
        engine::Log(std::string("storage: ") + e.what());
    }
    std::vector<HttpReply> replies(jobs.size());
    bool broken = !grouped;
    for (size_t i = 0; i < jobs.size() && !broken; ++i) {
        try {
            replies[i] = jobs[i]->work(store, jobs[i]->answered);
        } catch (const std::exception& e) {
            engine::Log(std::string("storage: ") + e.what());
            broken = true;
        }
        broken = broken || store.GroupBroken();
    }
    // A request answered by its deadline meanwhile must not commit late.
    for (size_t i = 0; i < jobs.size() && !broken; ++i) broken = jobs[i]->answered.load();
    if (!broken) {
        try {
            store.CommitGroup();
            if (counters_) {
                counters_->storage_commits.fetch_add(1, std::memory_order_relaxed);
                counters_->storage_transactions.fetch_add(jobs.size(), std::memory_order_relaxed);
            }
            for (size_t i = 0; i < jobs.size(); ++i) Finish(jobs[i], std::move(replies[i]));
            return;
        } catch (const std::exception& e) {
            engine::Log(std::string("storage: ") + e.what());
            if (!store.GroupUndone()) {
                for (auto& job : jobs) Refuse(job, "storage_unavailable");
                return;
            }
        }
    } else if (grouped) {
        store.RollbackGroup();
    }
    RunEach(store, jobs);
}

// A hundred times a second: answers every job whose deadline passed,
// waiting or running, so that a hung database never holds a reply longer.
void StoragePool::Watch() {
    std::unique_lock<std::mutex> watch(watch_lock_);
    while (!stopping_) {
        watch_wake_.wait_for(watch, std::chrono::milliseconds(10));
        if (stopping_) return;
        auto now = Clock::now();
        for (auto& lane : lanes_) {
            std::vector<JobPtr> late;
            {
                std::lock_guard<std::mutex> lock(lane->lock);
                for (auto& e : lane->ready)
                    if (e.job && now > e.job->deadline && !e.job->answered.load()) late.push_back(e.job);
                for (auto& [key, state] : lane->keys)
                    for (auto& job : state.jobs) {
                        if (now <= job->deadline) break;  // in order of arrival, so of deadline
                        if (!job->answered.load()) late.push_back(job);
                    }
                for (auto& job : lane->running)
                    if (now > job->deadline && !job->answered.load()) late.push_back(job);
                // Jobs that queued behind a reader that has not come back (a
                // slow or hung database) go to a sleeping worker after all.
                if (!lane->ready.empty() && lane->sleepers > 0) lane->wake.notify_one();
            }
            for (auto& job : late) Refuse(job, "storage_timeout");
        }
    }
}

}  // namespace server
