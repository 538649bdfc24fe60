#include "server/StoragePool.h"

#include <algorithm>

#include "engine/Log.h"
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
    int sleepers = 0;                  // workers asleep on `wake`
    std::atomic<size_t> waiting{0};    // entries in `ready`, for the workers that spin
};

namespace {
// A worker that runs out of jobs looks again for this long before it
// sleeps: under load the next job comes within microseconds, and a wake-up
// through the kernel costs more than the job.
constexpr auto kSpin = std::chrono::microseconds(50);
}  // namespace

StoragePool::StoragePool(AccountDatabase& db, const PoolOptions& options, ServerCounters* counters)
    : options_(options), counters_(counters) {
    options_.workers = std::max(1, options_.workers);
    options_.group_commit_max = std::max(1, options_.group_commit_max);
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
        threads_.emplace_back([this, lane = lane_of[i], store = stores_[i].get()] { Work(*lane, *store); });
    watcher_ = std::thread([this] { Watch(); });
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
        if (std::string_view(code) == "storage_timeout") counters_->storage_timeouts.fetch_add(1, std::memory_order_relaxed);
        else if (std::string_view(code) == "storage_busy") counters_->storage_busy.fetch_add(1, std::memory_order_relaxed);
    }
    HttpReply reply = job->refusal(code);
    reply.retry_after_seconds = 1;
    job->answer(std::move(reply));
}

void StoragePool::Submit(JobPtr job) {
    Lane& lane = job->mode == AccountStore::Mode::Write && lanes_.size() > 1 ? *lanes_[1] : *lanes_[0];
    {
        std::lock_guard<std::mutex> lock(lane.lock);
        if (lane.queued < static_cast<size_t>(options_.queue_limit) && !lane.stopping) {
            ++lane.queued;
            if (counters_) counters_->storage_queued.fetch_add(1, std::memory_order_relaxed);
            if (job->key.empty()) {
                lane.ready.push_back({std::string(), std::move(job)});
            } else {
                auto& state = lane.keys[job->key];
                state.jobs.push_back(job);
                if (!state.running && state.jobs.size() == 1) lane.ready.push_back({job->key, nullptr});
            }
            lane.waiting.store(lane.ready.size(), std::memory_order_release);
            if (lane.sleepers > 0) lane.wake.notify_one();
            return;
        }
    }
    Refuse(job, "storage_busy");
}

void StoragePool::Work(Lane& lane, AccountStore& store) {
    const size_t take = lane.group ? static_cast<size_t>(options_.group_commit_max) : 1;
    std::vector<JobPtr> jobs;
    while (true) {
        jobs.clear();
        for (auto until = Clock::now() + kSpin; lane.waiting.load(std::memory_order_acquire) == 0 && Clock::now() < until;) {
        }
        {
            std::unique_lock<std::mutex> lock(lane.lock);
            while (!lane.stopping && lane.ready.empty()) {
                ++lane.sleepers;
                lane.wake.wait(lock);
                --lane.sleepers;
            }
            if (lane.stopping) return;
            while (!lane.ready.empty() && jobs.size() < take) {
                Lane::Entry e = std::move(lane.ready.front());
                lane.ready.pop_front();
                if (!e.job) {
                    auto& state = lane.keys[e.key];
                    e.job = std::move(state.jobs.front());
                    state.jobs.pop_front();
                    state.running = true;
                }
                lane.running.push_back(e.job);
                jobs.push_back(std::move(e.job));
            }
            lane.waiting.store(lane.ready.size(), std::memory_order_release);
        }
        // Jobs past their deadline are answered so and not run.
        auto now = Clock::now();
        std::vector<JobPtr> live;
        for (auto& job : jobs) {
            if (job->answered.load() || now > job->deadline) Refuse(job, "storage_timeout");
            else live.push_back(job);
        }
        if (!live.empty()) {
            if (lane.group) {
                RunGroup(lane, store, live);
            } else {
                HttpReply reply;
                try {
                    reply = live[0]->work(store, live[0]->answered);
                } catch (const std::exception& e) {
                    engine::Log(std::string("storage: ") + e.what());
                    reply = live[0]->refusal("storage_unavailable");
                }
                Finish(live[0], std::move(reply));
            }
        }
        std::lock_guard<std::mutex> lock(lane.lock);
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
            if (state == lane.keys.end()) continue;
            state->second.running = false;
            if (state->second.jobs.empty()) {
                lane.keys.erase(state);
            } else {
                lane.ready.push_back({job->key, nullptr});
                lane.waiting.store(lane.ready.size(), std::memory_order_release);
                if (lane.sleepers > 0) lane.wake.notify_one();
            }
        }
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
            }
            for (auto& job : late) Refuse(job, "storage_timeout");
        }
    }
}

}  // namespace server
