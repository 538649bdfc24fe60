/*
 * Runs verification jobs in separate child processes, one child per worker thread, and hands each
 * verdict to the job's done callback. Submit queues a job under lock_; a worker in Work takes it,
 * makes sure its child is up through Spawn, and has Run write the job to the child's stdin and
 * read one line back. A child that fails a job is killed and replaced, so it does not get another.
 * Stop sets stopping_ and writes to stop_pipe_, which wakes both idle workers and those waiting on
 * a child, then answers what is still queued.
 */
#include "server/VerifierPool.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "server/Metrics.h"

extern char** environ;

namespace server {

using Clock = std::chrono::steady_clock;

// One verifier process: its id and our ends of its stdin and stdout.
struct VerifierPool::Child {
    pid_t pid = -1;
    int in = -1;          // we write the jobs here
    int out = -1;         // and read the answers here
    std::string pending;  // bytes read after the last whole line
    // Kill leaves this count alone, so job ids keep rising across the restarts of one worker's
    // child.
    int64_t next_job = 1;

    // Tells only that a process was started and not yet reaped. One that has exited by itself
    // still counts as alive until a write or read in Run fails.
    bool Alive() const { return pid > 0; }
    // Ends the process at once and forgets it.
    void Kill() {
        if (in >= 0) close(in);
        if (out >= 0) close(out);
        in = out = -1;
        if (pid > 0) {
            kill(pid, SIGKILL);
            // Reaps the process so that no zombie stays behind; after SIGKILL this wait is short.
            waitpid(pid, nullptr, 0);
        }
        pid = -1;
        pending.clear();
    }
    // Closes its stdin, so that it ends by itself; kills it if it does not soon.
    void End() {
        if (in >= 0) close(in);
        in = -1;
        // Polls up to 50 times, 10 ms apart, so about half a second. Once reaped, pid becomes -1,
        // which keeps Kill below from signalling an id the system may have given to another
        // process.
        for (int i = 0; pid > 0 && i < 50; ++i) {
            if (waitpid(pid, nullptr, WNOHANG) == pid) pid = -1;
            else usleep(10000);
        }
        Kill();
    }
};

namespace {

// Run needs both pipe ends non-blocking: a full or empty pipe then gives EAGAIN and leads to Wait,
// which watches the deadline and the stop pipe.
bool SetNonBlocking(int fd) {
    int flags = fcntl(fd, F_GETFL);
    return flags >= 0 && fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

int MillisLeft(Clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    // Clamped to fit poll's int: a past deadline gives 0, not a negative number, which poll would
    // take as no limit. Less than a whole millisecond also rounds down to 0.
    return static_cast<int>(std::max<int64_t>(0, std::min<int64_t>(left, 1 << 30)));
}

// Waits for `fd` to be ready for `events`, or the stop pipe, or the deadline.
// False on the deadline, on Stop, or when the other side has gone.
bool Wait(int fd, short events, int stop_fd, Clock::time_point deadline) {
    while (true) {
        int ms = MillisLeft(deadline);
        if (ms == 0) return false;
        pollfd fds[2] = {{fd, events, 0}, {stop_fd, POLLIN, 0}};
        int n = poll(fds, 2, ms);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        // Stop comes before readiness. Nobody reads the byte out of the stop pipe, so this one
        // byte stays visible to every worker.
        if (fds[1].revents) return false;
        // Tested before the hang-up flags, because a child that answered and then exited can show
        // POLLIN and POLLHUP together, and its last bytes must still be read.
        if (fds[0].revents & events) return true;
        if (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) return false;
    }
}

// Bounds what Run keeps of an answer that has no line end yet. The size is tested before each
// read, so the buffer can pass it by at most one 4096-byte read.
constexpr size_t kMaxAnswerBytes = 64 * 1024;

}  // namespace

VerifierPool::VerifierPool(VerifierOptions options, ServerCounters* counters)
    : options_(std::move(options)), counters_(counters) {
    // At least one worker, or queued jobs would wait until Stop; at least one second, or every
    // deadline would have passed as soon as it was set.
    options_.workers = std::max(1, options_.workers);
    options_.timeout_seconds = std::max(1, options_.timeout_seconds);
    // Made before the threads start, since they read stop_pipe_ without a lock.
    if (pipe2(stop_pipe_, O_CLOEXEC) != 0)
        throw std::runtime_error("verifier: no pipe: " + std::string(strerror(errno)));
    for (int i = 0; i < options_.workers; ++i) threads_.emplace_back([this] {
        pthread_setname_np(pthread_self(), "bw-verify");
        Work();
    });
}

VerifierPool::~VerifierPool() {
    Stop();
    close(stop_pipe_[0]);
    close(stop_pipe_[1]);
}

void VerifierPool::Stop() {
    // The waiting jobs are moved out under the lock but answered only after the joins, without the
    // lock, so a done callback that calls Submit gets false instead of a deadlock.
    std::deque<Queued> left;
    {
        std::lock_guard<std::mutex> lock(lock_);
        if (stopping_) return;
        stopping_ = true;
        left.swap(queue_);
        wake_.notify_all();
    }
    char c = 1;
    if (write(stop_pipe_[1], &c, 1) < 0) engine::Log("verifier: cannot wake the workers");
    for (auto& t : threads_)
        if (t.joinable()) t.join();
    for (auto& q : left) Finish(q.job, Verdict{}, 0);
}

bool VerifierPool::StopAsked() {
    std::lock_guard<std::mutex> lock(lock_);
    return stopping_;
}

// False means the job was not taken and its done callback will not run, so the caller must answer
// it. The counter rises under the lock, before a worker can take the job and lower it in Finish.
bool VerifierPool::Submit(VerifyJob job) {
    std::lock_guard<std::mutex> lock(lock_);
    if (stopping_ || queue_.size() >= static_cast<size_t>(options_.queue_limit)) return false;
    queue_.push_back(Queued{std::move(job), Clock::now()});
    if (counters_) counters_->verify_queued.fetch_add(1, std::memory_order_relaxed);
    wake_.notify_one();
    return true;
}

// Called without lock_ held, once for each job Submit accepted. verify_queued falls only here, so
// it includes jobs that are running. Replay times are recorded only for jobs that got a real
// verdict.
void VerifierPool::Finish(const VerifyJob& job, const Verdict& verdict, double seconds) {
    if (counters_) {
        counters_->verify_queued.fetch_sub(1, std::memory_order_relaxed);
        switch (verdict.kind) {
            case Verdict::Kind::Win: counters_->verify_wins.fetch_add(1, std::memory_order_relaxed); break;
            case Verdict::Kind::Refused: counters_->verify_refused.fetch_add(1, std::memory_order_relaxed); break;
            case Verdict::Kind::Unavailable:
                counters_->verify_unavailable.fetch_add(1, std::memory_order_relaxed);
                break;
        }
        if (verdict.kind != Verdict::Kind::Unavailable) counters_->RecordReplay(seconds);
    }
    job.done(verdict);
}

// Starts a process and fills `child` only on success; on failure all four pipe ends are closed and
// `child` stays as it was. The caller must have killed the previous process first, as its id and
// pipe ends are overwritten.
bool VerifierPool::Spawn(Child& child) {
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0) return false;
    if (pipe2(out, O_CLOEXEC) != 0) {
        close(in[0]);
        close(in[1]);
        return false;
    }
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_adddup2(&files, in[0], 0);
    posix_spawn_file_actions_adddup2(&files, out[1], 1);
    // Nothing else of the server's (its sockets, its database) goes to the child.
    posix_spawn_file_actions_addclosefrom_np(&files, 3);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none, defaults;
    // The worker thread blocks SIGPIPE and a spawned process inherits that mask, so it gets an
    // empty one. Ignored signals also survive an exec, hence the reset to default.
    sigemptyset(&none);
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGTERM);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    // Its own process group: a Ctrl-C at the server's terminal is the
    // server's to handle; the verifiers end when their stdin closes.
    posix_spawnattr_setpgroup(&attr, 0);
    // Without these flags the mask, the defaults and the group set above would have no effect.
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
    std::vector<char*> argv;
    for (const auto& a : options_.command) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    // posix_spawn does not search PATH, so the command's first word must be a path. It returns the
    // error instead of setting errno.
    int err = options_.command.empty() ? ENOENT : posix_spawn(&pid, argv[0], &files, &attr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&files);
    posix_spawnattr_destroy(&attr);
    // The child's ends must be closed here: while the server held them too, a dead child would
    // give neither end-of-file on read nor EPIPE on write.
    close(in[0]);
    close(out[1]);
    if (err != 0) {
        close(in[1]);
        close(out[0]);
        engine::Log("verifier: cannot start " +
                    (options_.command.empty() ? std::string("(none)") : options_.command[0]) + ": " + strerror(err));
        return false;
    }
    SetNonBlocking(in[1]);
    SetNonBlocking(out[0]);
    child.pid = pid;
    child.in = in[1];
    child.out = out[0];
    child.pending.clear();
    started_.fetch_add(1);
    // Counted over the whole pool: with 2 workers, the third start is a restart, whichever worker
    // makes it.
    if (counters_ && started_.load() > static_cast<uint64_t>(options_.workers))
        counters_->verify_restarts.fetch_add(1, std::memory_order_relaxed);
    return true;
}

void VerifierPool::Work() {
    // A verifier that died leaves a broken pipe: the write says so (EPIPE)
    // instead of a signal ending the server. Blocked on this thread only.
    sigset_t pipe_signal;
    sigemptyset(&pipe_signal);
    sigaddset(&pipe_signal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_signal, nullptr);
    const auto timeout = std::chrono::seconds(options_.timeout_seconds);
    Child child;
    // With keep_running the process is ready before the first job; otherwise the first job starts
    // it. Either way it then stays for later jobs.
    if (options_.keep_running) Spawn(child);
    while (true) {
        Queued q;
        {
            std::unique_lock<std::mutex> lock(lock_);
            wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
            if (stopping_) break;
            q = std::move(queue_.front());
            queue_.pop_front();
        }
        // A job that waited its whole time-out is answered without running:
        // its client has waited long enough.
        if (Clock::now() - q.since > timeout) {
            Finish(q.job, Verdict{}, 0);
            continue;
        }
        auto start = Clock::now();
        // If the start fails, only this job is answered as unavailable; the next one tries to
        // start a process again.
        if (!child.Alive() && !Spawn(child)) {
            Finish(q.job, Verdict{}, 0);
            continue;
        }
        Verdict v = Run(child, q.job);
        Finish(q.job, v, std::chrono::duration<double>(Clock::now() - start).count());
        if (v.kind == Verdict::Kind::Unavailable) {
            child.Kill();  // dead, hung or speaking nonsense: a fresh one in its place
            if (options_.keep_running && !StopAsked()) Spawn(child);
        }
    }
    child.End();
}

// One job through the child; Unavailable when the child failed it.
Verdict VerifierPool::Run(Child& child, const VerifyJob& job) {
    const Verdict unavailable;
    // One deadline covers both sending the job and waiting for the answer.
    const auto deadline = Clock::now() + std::chrono::seconds(options_.timeout_seconds);
    const int64_t id = child.next_job++;
    nlohmann::json header = {
        {"job", id}, {"seed", std::to_string(job.seed)}, {"level", job.level}, {"record_bytes", job.record.size()}};
    try {
        header["start"] = nlohmann::json::parse(job.start_state);
    } catch (const nlohmann::json::exception&) {
        engine::Log("verifier: a ticket's start state is not JSON");
        return unavailable;
    }
    // The header is one line, as dump escapes line ends inside strings. The record follows raw and
    // may hold any byte, so the child must go by record_bytes: for 10, it reads exactly 10 bytes
    // after the newline.
    std::string bytes = header.dump() + "\n";
    bytes += job.record;
    for (size_t at = 0; at < bytes.size();) {
        ssize_t n = write(child.in, bytes.data() + at, bytes.size() - at);
        if (n > 0) {
            // A pipe may take only part of the bytes; the loop goes on from there.
            at += static_cast<size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && errno == EAGAIN) {
            if (!Wait(child.in, POLLOUT, stop_pipe_[0], deadline)) return unavailable;
        } else {
            return unavailable;  // EPIPE: it died
        }
    }
    // Its one line of answer.
    size_t end;
    while ((end = child.pending.find('\n')) == std::string::npos) {
        if (child.pending.size() > kMaxAnswerBytes) return unavailable;
        char buf[4096];
        ssize_t n = read(child.out, buf, sizeof buf);
        if (n > 0) {
            child.pending.append(buf, static_cast<size_t>(n));
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && errno == EAGAIN) {
            if (!Wait(child.out, POLLIN, stop_pipe_[0], deadline)) {
                engine::Log("verifier: no answer in time, the process is restarted");
                return unavailable;
            }
        } else {
            engine::Log("verifier: the process ended, it is restarted");
            return unavailable;
        }
    }
    std::string line = child.pending.substr(0, end);
    // Bytes after the line end stay for the next call. Should they form a stray answer, the job id
    // check below rejects it.
    child.pending.erase(0, end + 1);
    try {
        auto a = nlohmann::json::parse(line);
        // A missing id reads as -1, which matches no job, since ids start at 1.
        if (!a.is_object() || a.value("job", int64_t{-1}) != id) throw std::runtime_error("another job's answer");
        std::string verdict = a.at("verdict").get<std::string>();
        Verdict v;
        if (verdict == "win") {
            v.kind = Verdict::Kind::Win;
            // A win must carry its kills: at() throws without them and the answer is treated as
            // broken. The fields read with value() may be absent and then take the default given.
            v.kills = a.at("kills").get<int32_t>();
            v.hero_level = a.value("hero_level", 0);
            v.seconds = a.value("seconds", 0.0);
            v.frames = a.value("frames", int64_t{0});
            v.hash = a.value("hash", std::string());
            return v;
        }
        if (verdict == "refused") {
            v.kind = Verdict::Kind::Refused;
            v.code = a.at("code").get<std::string>();
            v.detail = a.value("detail", std::string());
            // The job line did not reach it whole; it ends itself after saying so.
            if (v.code == "bad_job") throw std::runtime_error("it could not read the job");
            return v;
        }
        // An unknown verdict, a missing field, a wrong type and invalid JSON all end in the
        // handler below, and Work then replaces the process.
        throw std::runtime_error("verdict \"" + verdict + "\"");
    } catch (const std::exception& e) {
        engine::Log(std::string("verifier: an answer that is not the protocol's (") + e.what() + "): restarted");
        return unavailable;
    }
}

}  // namespace server
