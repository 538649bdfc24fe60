#pragma once
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace server {

struct ServerCounters;

struct VerifierOptions {
    // The verifier program and its arguments ("--serve" among them); run
    // directly, without a shell.
    std::vector<std::string> command;
    int workers = 1;           // processes, each with its own thread here
    int timeout_seconds = 10;  // one replay at most, and one wait in the queue at most
    int queue_limit = 1000;    // jobs waiting at most
    // Every process starts with the pool and a dead one is replaced at once,
    // so no report waits for a verifier to load the game. False: each starts
    // with its first job (tests).
    bool keep_running = false;
};

// What the verifier made of one record.
struct Verdict {
    enum class Kind { Win, Refused, Unavailable };
    Kind kind = Kind::Unavailable;
    std::string code;    // Refused: the verifier's code (record_malformed, …)
    std::string detail;  // Refused: the verifier's words, for the log
    int32_t kills = 0;
    int32_t hero_level = 0;
    double seconds = 0;  // the battle's game time
    int64_t frames = 0;
    std::string hash;  // the battle's end state
};

// One record to replay: the ticket's seed, chapter and start state, and the
// record's bytes. `done` is called exactly once, on a verifier thread.
struct VerifyJob {
    uint64_t seed = 0;
    int32_t level = 0;
    std::string start_state;  // a JSON object
    std::string record;
    std::function<void(const Verdict&)> done;
};

// The verifier processes: each worker thread keeps one `--serve` process,
// writes it a job (a JSON line, then the record's bytes) and reads its one
// line of answer. A process that dies, answers nonsense or takes longer
// than the time-out is killed and started again; its job is answered
// Unavailable. The event loops only queue jobs here and never wait.
class VerifierPool {
public:
    VerifierPool(VerifierOptions options, ServerCounters* counters = nullptr);
    ~VerifierPool();
    VerifierPool(const VerifierPool&) = delete;
    VerifierPool& operator=(const VerifierPool&) = delete;

    // Queues a job; false when the queue is full (the job is dropped, `done` not called).
    bool Submit(VerifyJob job);
    // Stops the workers and their processes; queued jobs are answered Unavailable.
    void Stop();
    // Processes started so far, restarts included (tests).
    uint64_t Started() const { return started_.load(); }

private:
    struct Child;
    struct Queued {
        VerifyJob job;
        std::chrono::steady_clock::time_point since;
    };
    void Work();
    Verdict Run(Child& child, const VerifyJob& job);
    bool Spawn(Child& child);
    void Finish(const VerifyJob& job, const Verdict& verdict, double seconds);
    bool StopAsked();

    VerifierOptions options_;
    ServerCounters* counters_;
    std::mutex lock_;
    std::condition_variable wake_;
    std::deque<Queued> queue_;
    bool stopping_ = false;
    int stop_pipe_[2] = {-1, -1};  // written once on Stop: wakes every worker's wait
    std::atomic<uint64_t> started_{0};
    std::vector<std::thread> threads_;
};

}  // namespace server
