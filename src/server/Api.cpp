#include "server/Api.h"

#include <cctype>
#include <chrono>
#include <future>
#include <limits>
#include <random>

#include <sys/random.h>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include "engine/core/Log.h"
#include "server/LedgerTx.h"
#include "server/SessionToken.h"

namespace server {

namespace {

enum Endpoint {
    kLogin,
    kCurLianTi,
    kLianTi,
    kCurWeapon,
    kWeapon,
    kChangeWeapon,
    kCurSkill,
    kUpdateSkill,
    kLevelPassed,
    kChengJiu,
    kChengJiuReward,
    kShopChest,
    kAdvertReward,
    kBattleTicket,
    kLevelPassedRecord,
    kHealthz,
    kMetrics,
    kOther
};

// The endpoint a raw path names; the game's endpoints live under /vekt/.
int EndpointOf(std::string_view target) {
    std::string_view path = target.substr(0, target.find('?'));
    if (path == "/healthz") return kHealthz;
    if (path == "/metrics") return kMetrics;
    constexpr std::string_view kPrefix = "/vekt/";
    if (path.substr(0, kPrefix.size()) != kPrefix) return kOther;
    std::string_view name = path.substr(kPrefix.size());
    int e = Metrics::EndpointIndex(name);
    return e <= kLevelPassedRecord ? e : kOther;
}

constexpr int64_t kI32Min = std::numeric_limits<int32_t>::min();
constexpr int64_t kI32Max = std::numeric_limits<int32_t>::max();
constexpr size_t kMaxDeviceBytes = 128;

// An advert network's transaction id, or a battle ticket: 1 to 64 letters, digits, "-" or "_".
bool IsTransactionId(const std::string& s) {
    if (s.empty() || s.size() > 64) return false;
    for (char ch : s)
        if (!std::isalnum(static_cast<unsigned char>(ch)) && ch != '-' && ch != '_') return false;
    return true;
}

// Hex HMAC-SHA256 of `text` under `secret`.
std::string HmacHex(const std::string& secret, const std::string& text) {
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    HMAC(EVP_sha256(), secret.data(), static_cast<int>(secret.size()),
         reinterpret_cast<const unsigned char*>(text.data()), text.size(), mac, &n);
    static const char* kDigits = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < n; ++i) {
        out += kDigits[mac[i] >> 4];
        out += kDigits[mac[i] & 15];
    }
    return out;
}

// The desktop's account name before it became a hash: a hardware address,
// twelve uppercase hexadecimal digits.
bool IsOldDesktopName(const std::string& s) {
    if (s.size() != 12) return false;
    for (char c : s)
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
    return true;
}

bool Contains(const std::vector<std::string>& list, const std::string& s) {
    for (const auto& x : list)
        if (x == s) return true;
    return false;
}

// The worker's side of a request that went to the storage pool: the store
// its transactions run on and the client's address. Set only while a worker
// runs the request; on an event loop there is none.
struct WorkerScope {
    AccountStore* store = nullptr;
    std::string_view peer;
    const std::atomic<bool>* answered = nullptr;  // the deadline answered the request meanwhile
};
thread_local const WorkerScope* t_worker = nullptr;

struct ScopeGuard {
    explicit ScopeGuard(const WorkerScope& scope) { t_worker = &scope; }
    ~ScopeGuard() { t_worker = nullptr; }
};

std::string_view Peer() { return t_worker ? t_worker->peer : std::string_view(); }

// The request that this thread serves, for its ledger rows.
struct RequestScope {
    int endpoint = 0;
    std::string_view id;
};
thread_local RequestScope t_request;

// Draws of this thread (the shop's chests, request ids), each seeded apart.
std::mt19937_64& ThreadRandom() {
    thread_local std::mt19937_64 engine{std::random_device{}()};
    return engine;
}

// A request's id: 16 hexadecimal digits, unique enough to find its rows.
std::string NewRequestId() {
    static const char* kDigits = "0123456789abcdef";
    uint64_t v = ThreadRandom()();
    std::string id(16, '0');
    for (int i = 15; i >= 0; --i, v >>= 4) id[static_cast<size_t>(i)] = kDigits[v & 15];
    return id;
}

// Bytes from the operating system's random source.
void OsRandom(void* out, size_t n) {
    auto* p = static_cast<unsigned char*>(out);
    while (n > 0) {
        ssize_t got = getrandom(p, n, 0);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) throw std::runtime_error("no random bytes from the system");
        p += got;
        n -= static_cast<size_t>(got);
    }
}

// A ticket's id: 24 random bytes in the URL-safe base 64 alphabet (32 characters).
std::string NewTicketId() {
    static const char* kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    unsigned char bytes[24];
    OsRandom(bytes, sizeof bytes);
    std::string id;
    for (size_t i = 0; i < sizeof bytes; i += 3) {
        uint32_t v = uint32_t{bytes[i]} << 16 | uint32_t{bytes[i + 1]} << 8 | bytes[i + 2];
        for (int k = 3; k >= 0; --k) id += kAlphabet[(v >> (6 * k)) & 63];
    }
    return id;
}

// The verifier's refusals, each with its HTTP status; any other answer is
// the verifier's fault, not the record's.
int RecordRefusalStatus(const std::string& code) {
    static const char* kCodes[] = {"record_malformed", "record_version",  "record_mismatch",
                                   "record_not_won",   "record_diverged", "record_too_long"};
    if (code == "record_too_large") return 413;
    for (const char* c : kCodes)
        if (code == c) return 400;
    return 0;
}

}  // namespace

// A won battle's report with its record, shared by the steps that serve it.
struct Api::RecordReport {
    Credentials c;
    int32_t level = 0;
    std::string ticket;
    std::string record;
    std::string peer;
    std::string request_id;
    std::chrono::steady_clock::time_point start;
    RequestHandler::Answer answer;
    // From the ticket, once checked.
    uint64_t seed = 0;
    std::string start_state;
};

int64_t Api::SystemClock() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

Api::Api(StoragePool& pool, Limits& limits, const GameRules& rules, const Config& config, Metrics& metrics, int shard,
         Clock clock)
    : pool_(&pool),
      limits_(&limits),
      rules_(rules),
      config_(config),
      metrics_(metrics),
      shard_(shard),
      clock_(std::move(clock)) {}

Api::Api(std::unique_ptr<AccountStore> store, const GameRules& rules, const Config& config, Metrics& metrics, int shard,
         Clock clock)
    : store_(std::move(store)),
      rules_(rules),
      config_(config),
      metrics_(metrics),
      shard_(shard),
      clock_(std::move(clock)) {}

HttpReply Api::Refuse(int status, std::string_view code) {
    JsonWriter body;
    body.Key("success").String("fail").Key("code").String(code);
    metrics_.Record(shard_, kOther, true, 0.0);
    return HttpReply{status, "{" + body.Members() + "}"};
}

HttpReply Api::Handle(std::string_view target) {
    std::promise<HttpReply> reply;
    auto got = reply.get_future();
    Handle(HttpRequest{target, "127.0.0.1"}, [&reply](HttpReply r) { reply.set_value(std::move(r)); });
    Flush();
    return got.get();
}

void Api::RunTx(AccountStore::Mode mode, const std::function<bool(AccountTx&)>& body) {
    // Every change of a balance or a level goes to the ledger in the same
    // transaction, named after this request. Reads change nothing.
    auto logged = [&](AccountTx& tx) {
        if (mode == AccountStore::Mode::Read) return body(tx);
        LedgerTx ledger(tx, LedgerSource{std::string(Metrics::kEndpoints[static_cast<size_t>(t_request.endpoint)]),
                                         std::string(t_request.id), clock_()});
        if (!body(ledger)) return false;
        ledger.Flush();
        return true;
    };
    if (store_) return store_->Run(mode, logged);
    if (t_worker) {
        // A request already answered storage_timeout rolls back instead of
        // committing late, so its client's retry does not count twice.
        const std::atomic<bool>* answered = t_worker->answered;
        return t_worker->store->Run(mode, [&](AccountTx& tx) { return logged(tx) && !answered->load(); });
    }
    probe_.needs_storage = true;
    if (mode == AccountStore::Mode::Write) probe_.mode = mode;
}

Api::Answer Api::Serve(int endpoint, const Query& query, std::string_view request_id) {
    return Guarded(endpoint, request_id, [&] { return Dispatch(endpoint, query); });
}

Api::Answer Api::Guarded(int endpoint, std::string_view request_id, const std::function<Answer()>& body) {
    t_request = RequestScope{endpoint, request_id};
    try {
        return body();
    } catch (const StorageError& e) {
        engine::Log(std::string("storage: ") + e.what());
        return Answer{503, "storage_unavailable"};
    } catch (const std::exception& e) {
        engine::Log(std::string("request failed: ") + e.what());
        return Answer{500, "internal_error"};
    }
}

HttpReply Api::Reply(int endpoint, Answer& answer) {
    bool failed = !answer.code.empty();
    JsonWriter& body = answer.fields;
    // The login reply's success is a boolean; every other reply's is text.
    if (endpoint == kLogin) body.Key("success").Bool(!failed);
    else body.Key("success").String(failed ? "fail" : "success");
    if (failed) body.Key("code").String(answer.code);
    HttpReply reply{answer.status, "{" + body.Members() + "}"};
    reply.retry_after_seconds = answer.retry_after;
    return reply;
}

void Api::Health(std::chrono::steady_clock::time_point start, RequestHandler::Answer answer) {
    auto done = [this, start, answer = std::move(answer)](bool ok) {
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        metrics_.Record(shard_, kHealthz, !ok, seconds);
        answer(HttpReply{ok ? 200 : 503, ok ? R"({"status":"ok"})" : R"({"status":"unavailable"})"});
    };
    if (!pool_) return done(store_->Healthy());
    auto job = std::make_shared<StoragePool::Job>();
    job->deadline = start + std::chrono::milliseconds(config_.health_deadline_ms);
    job->work = [](AccountStore& store, const std::atomic<bool>&) {
        bool ok = store.Healthy();
        HttpReply r;
        r.status = ok ? 200 : 503;
        return r;
    };
    job->refusal = [](const char*) {
        HttpReply r;
        r.status = 503;
        return r;
    };
    job->answer = [done](HttpReply r) { done(r.status == 200); };
    held_.push_back(std::move(job));
}

void Api::Flush() {
    if (pool_ && !held_.empty()) pool_->Submit(held_);
}

void Api::Handle(const HttpRequest& request, RequestHandler::Answer answer) {
    auto start = std::chrono::steady_clock::now();
    std::string_view target = request.target;
    int endpoint = EndpointOf(target);
    if (endpoint == kMetrics && !config_.metrics_listen.empty()) endpoint = kOther;  // served on its own address
    if (endpoint == kMetrics) {
        HttpReply reply{200, metrics_.Render(), "text/plain; version=0.0.4"};
        metrics_.Record(shard_, endpoint, false, 0.0);
        return answer(std::move(reply));
    }
    if (endpoint == kHealthz) return Health(start, std::move(answer));

    auto finish = [this, endpoint, start](Answer& a, const RequestHandler::Answer& to) {
        HttpReply reply = Reply(endpoint, a);
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        metrics_.Record(shard_, endpoint, reply.status != 200 || !a.code.empty(), seconds);
        to(std::move(reply));
    };
    Answer a;
    std::string error;
    auto query = Query::Parse(target, error);
    if (!query) {
        a = Answer{400, error};
        return finish(a, answer);
    }
    if (endpoint == kOther) {
        a = Answer{404, "unknown_endpoint"};
        return finish(a, answer);
    }
    // Only the record's report is a POST, and it is always one.
    if (request.post != (endpoint == kLevelPassedRecord)) {
        a = Answer{405, "method_not_allowed"};
        return finish(a, answer);
    }
    if (endpoint == kLevelPassedRecord) return HandleRecord(request, *query, start, std::move(answer));
    // The pass without storage: parameter refusals are answered here.
    probe_ = Probe{};
    std::string request_id = NewRequestId();
    a = Serve(endpoint, *query, request_id);
    if (!probe_.needs_storage || store_) return finish(a, answer);

    if (endpoint == kLogin && !limits_->logins.Take(request.peer)) {
        metrics_.counters.limited_logins.fetch_add(1, std::memory_order_relaxed);
        a = Answer{429, "too_many_logins"};
        a.retry_after = limits_->logins.RetryAfterSeconds();
        return finish(a, answer);
    }
    auto job = std::make_shared<StoragePool::Job>();
    job->mode = probe_.mode;
    // Writes of one account take turns in the pool; reads go to any worker.
    if (probe_.mode == AccountStore::Mode::Write) {
        if (const std::string* uid = query->Find("uid")) job->key = "u" + *uid;
        else if (const std::string* account = query->Find("account")) job->key = "a" + *account;
    }
    job->deadline = start + std::chrono::milliseconds(config_.storage_deadline_ms);
    job->work = [this, endpoint, q = std::move(*query), peer = std::string(request.peer), id = std::move(request_id)](
                    AccountStore& store, const std::atomic<bool>& answered) {
        WorkerScope scope{&store, peer, &answered};
        ScopeGuard guard(scope);
        Answer done = Serve(endpoint, q, id);
        return Reply(endpoint, done);
    };
    job->refusal = [this, endpoint](const char* code) {
        Answer refused{503, code};
        return Reply(endpoint, refused);
    };
    job->answer = [this, endpoint, start, to = std::move(answer)](HttpReply reply) {
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        bool failed = reply.status != 200 || reply.body.find(R"("code":)") != std::string::npos;
        metrics_.Record(shard_, endpoint, failed, seconds);
        to(std::move(reply));
    };
    held_.push_back(std::move(job));
}

Api::Answer Api::Dispatch(int endpoint, const Query& q) {
    if (endpoint == kLogin) return Login(q);
    Credentials c;
    int32_t value = 0;
    using Mode = AccountStore::Mode;
    switch (endpoint) {
        case kCurLianTi:
        case kCurWeapon:
        case kCurSkill: {
            Answer bad = ParseCredentials(q, "", c, nullptr, 0, 0);
            if (!bad.code.empty()) return bad;
            return WithSession(Mode::Read, c, [&](AccountTx& tx) {
                GameRules::Result r;
                if (endpoint == kCurLianTi) {
                    r.reply.Key("data").BeginArray();
                    for (int32_t level : rules_.AttributeLevels(tx, c.uid)) r.reply.Int(level);
                    r.reply.EndArray();
                } else if (endpoint == kCurWeapon) {
                    r.reply.Key("data").List(rules_.Weapons(tx, c.uid));
                } else {
                    r.reply.Key("skill").List(rules_.Skills(tx, c.uid));
                    r.reply.Key("fragments").List(rules_.Fragments(tx, c.uid));
                }
                return r;
            });
        }
        case kLianTi:
        case kWeapon:
        case kChangeWeapon:
        case kUpdateSkill: {
            Answer bad = ParseCredentials(q, "id", c, &value, kI32Min, kI32Max);
            if (!bad.code.empty()) return bad;
            if (endpoint == kLianTi && !rules_.KnownAttribute(value)) return Answer{400, "unknown_attribute"};
            if ((endpoint == kWeapon || endpoint == kChangeWeapon) && !rules_.KnownWeapon(value))
                return Answer{400, "unknown_weapon"};
            if (endpoint == kUpdateSkill && !rules_.KnownFragment(value)) return Answer{400, "unknown_fragment"};
            return WithSession(Mode::Write, c, [&](AccountTx& tx) {
                switch (endpoint) {
                    case kLianTi: return rules_.UpgradeAttribute(tx, c.uid, value);
                    case kWeapon: return rules_.UpgradeWeapon(tx, c.uid, value);
                    case kChangeWeapon: return rules_.ChangeWeapon(tx, c.uid, value);
                    default: return rules_.UpgradeSkill(tx, c.uid, value);
                }
            });
        }
        case kLevelPassed: {
            Answer bad = ParseCredentials(q, "level", c, &value, kI32Min, kI32Max);
            if (!bad.code.empty()) return bad;
            if (!rules_.ChapterInRange(value)) return Answer{400, "bad_level"};
            // Wins are proven by their record; the plain report is taken only
            // when the operator turned that off, and then under the time rule.
            if (config_.verify_enabled) return Answer{403, "record_required"};
            return WithSession(Mode::Write, c,
                               [&](AccountTx& tx) { return rules_.PlainPass(tx, c.uid, value, c.time, clock_()); });
        }
        case kBattleTicket: {
            Answer bad = ParseCredentials(q, "level", c, &value, kI32Min, kI32Max);
            if (!bad.code.empty()) return bad;
            if (!rules_.ChapterInRange(value)) return Answer{400, "bad_level"};
            return BattleTicket(c, value);
        }
        case kChengJiu: {
            // The kills of battles not reported yet; 0 reads the state only.
            Answer bad = ParseCredentials(q, "kills", c, &value, 0, kI32Max);
            if (!bad.code.empty()) return bad;
            int32_t kills = value;
            return WithSession(kills > 0 ? Mode::Write : Mode::Read, c,
                               [&](AccountTx& tx) { return rules_.Achievements(tx, c.uid, kills); });
        }
        case kChengJiuReward:
        case kShopChest: {
            Answer bad = ParseCredentials(q, "id", c, &value, kI32Min, kI32Max);
            if (!bad.code.empty()) return bad;
            if (endpoint == kChengJiuReward) {
                if (!rules_.KnownAchievement(value)) return Answer{400, "unknown_achievement"};
                return WithSession(Mode::Write, c,
                                   [&](AccountTx& tx) { return rules_.ClaimAchievement(tx, c.uid, value); });
            }
            if (!rules_.KnownChest(value)) return Answer{400, "unknown_goods"};
            return WithSession(Mode::Write, c, [&](AccountTx& tx) {
                return rules_.OpenChest(tx, c.uid, value, [this](int32_t lo, int32_t hi) {
                    return std::uniform_int_distribution<int32_t>(lo, hi - 1)(ThreadRandom());
                });
            });
        }
        case kAdvertReward: return AdvertReward(q);
        default: return Answer{404, "unknown_endpoint"};
    }
}

// The reward callback of a rewarded advert. Two forms:
//  - the game's own advert player (no `adverts.callback_secret` set) reports
//    a video watched to its end under the player's session:
//      uid, session, time, placement, trans_id, reward_name, reward_amount
//  - an advert network's server calls it when its video was watched, signed
//    with the secret both sides share (`adverts.callback_secret`):
//      uid, placement, trans_id, reward_name, reward_amount, sign
//    where sign is the hex HMAC-SHA256, under the secret, of
//    "trans_id:uid:placement:reward_name:reward_amount". A network that signs
//    otherwise plugs in here, in the check below. Once a secret is set, only
//    signed callbacks pay: the client can no longer claim a reward itself.
// Either way the reward is what the placement's setting promises (a callback
// naming another reward is refused), paid once per transaction id and at most
// the placement's daily cap per day.
Api::Answer Api::AdvertReward(const Query& q) {
    const bool signed_form = !config_.advert_callback_secret.empty();
    Credentials c;
    if (signed_form) {
        if (!q.HasExactly({"uid", "placement", "trans_id", "reward_name", "reward_amount", "sign"}))
            return Answer{400, "bad_parameters"};
        auto uid = Query::ParseInteger(*q.Find("uid"), 1, kI32Max);
        if (!uid) return Answer{400, "bad_uid"};
        c.uid = static_cast<int32_t>(*uid);
    } else {
        if (!q.HasExactly({"uid", "session", "time", "placement", "trans_id", "reward_name", "reward_amount"}))
            return Answer{400, "bad_parameters"};
        Answer bad = ReadCredentials(q, c);
        if (!bad.code.empty()) return bad;
    }
    const std::string& placement = *q.Find("placement");
    const std::string& trans_id = *q.Find("trans_id");
    auto found = config_.advert_placements.find(placement);
    if (found == config_.advert_placements.end()) return Answer{400, "unknown_placement"};
    if (!IsTransactionId(trans_id)) return Answer{400, "bad_trans_id"};
    auto amount = Query::ParseInteger(*q.Find("reward_amount"), 0, kI32Max);
    if (!amount || *q.Find("reward_name") != found->second.reward_name || *amount != found->second.amount)
        return Answer{400, "bad_reward"};
    const int64_t day = clock_() / 1000 / 86400;
    if (signed_form) {
        std::string text = trans_id + ":" + std::to_string(c.uid) + ":" + placement + ":" + *q.Find("reward_name") +
                           ":" + *q.Find("reward_amount");
        std::string expected = HmacHex(config_.advert_callback_secret, text);
        const std::string& sign = *q.Find("sign");
        if (sign.size() != expected.size() || CRYPTO_memcmp(sign.data(), expected.data(), sign.size()) != 0)
            return Answer{401, "bad_sign"};
        Answer a;
        RunTx(AccountStore::Mode::Write, [&](AccountTx& tx) {
            a = Answer{};
            if (!tx.LockAccount(c.uid)) {
                a = Answer{400, "bad_uid"};
                return false;
            }
            GameRules::Result r = rules_.AdvertReward(tx, c.uid, placement, trans_id, day);
            if (!r.refusal.empty()) {
                a.code = r.refusal;
                return false;
            }
            a.fields = std::move(r.reply);
            return true;
        });
        return a;
    }
    return WithSession(AccountStore::Mode::Write, c,
                       [&](AccountTx& tx) { return rules_.AdvertReward(tx, c.uid, placement, trans_id, day); });
}

Api::Answer Api::ParseCredentials(const Query& q, std::string_view extra, Credentials& c, int32_t* extra_value,
                                  int64_t lo, int64_t hi) {
    bool shape =
        extra.empty() ? q.HasExactly({"uid", "session", "time"}) : q.HasExactly({"uid", "session", "time", extra});
    if (!shape) return Answer{400, "bad_parameters"};
    Answer bad = ReadCredentials(q, c);
    if (!bad.code.empty()) return bad;
    if (!extra.empty()) {
        auto v = Query::ParseInteger(*q.Find(extra), lo, hi);
        if (!v) return Answer{400, "bad_" + std::string(extra)};
        *extra_value = static_cast<int32_t>(*v);
    }
    return Answer{};
}

Api::Answer Api::ReadCredentials(const Query& q, Credentials& c) {
    auto uid = Query::ParseInteger(*q.Find("uid"), 1, kI32Max);
    if (!uid) return Answer{400, "bad_uid"};
    const std::string& session = *q.Find("session");
    if (!SessionToken::IsWellFormed(session)) return Answer{401, "bad_session"};
    auto time = Query::ParseInteger(*q.Find("time"), 0, std::numeric_limits<int64_t>::max());
    if (!time) return Answer{400, "bad_time"};
    c.uid = static_cast<int32_t>(*uid);
    c.session = session;
    c.time = *time;
    return Answer{};
}

std::string Api::CheckSession(AccountTx& tx, const Credentials& c) {
    auto s = tx.GetSession(c.uid);
    // One code for every mismatch, so that a guess learns nothing about which part was wrong.
    if (!s) return "bad_session";
    bool same = SessionToken::SameHash(s->token_hash, SessionToken::Hash(c.session));
    if (!same || s->time != c.time) return "bad_session";
    if (clock_() / 1000 >= s->expires_at) return "session_expired";
    return "";
}

Api::Answer Api::WithSession(AccountStore::Mode mode, const Credentials& c,
                             const std::function<GameRules::Result(AccountTx&)>& body) {
    Answer a;
    RunTx(mode, [&](AccountTx& tx) {
        a = Answer{};
        // Requests of one account take turns from here to the commit.
        if (mode == AccountStore::Mode::Write && !tx.LockAccount(c.uid)) {
            a = Answer{401, "bad_session"};
            return false;
        }
        std::string bad = CheckSession(tx, c);
        if (!bad.empty()) {
            a = Answer{401, bad};
            return false;
        }
        // Writes per account are limited, counted once the session is known good.
        if (mode == AccountStore::Mode::Write && limits_ && !limits_->writes.Take(std::to_string(c.uid))) {
            metrics_.counters.limited_writes.fetch_add(1, std::memory_order_relaxed);
            a = Answer{429, "too_many_requests"};
            a.retry_after = limits_->writes.RetryAfterSeconds();
            return false;
        }
        GameRules::Result r = body(tx);
        if (!r.refusal.empty()) {
            a.code = r.refusal;
            a.status = r.status;
            a.retry_after = r.retry_after;
            return false;
        }
        a.fields = std::move(r.reply);
        return true;
    });
    return a;
}

Api::Answer Api::Login(const Query& q) {
    if (!q.Find("platform") || !q.Find("account")) return Answer{400, "missing_account"};
    if (!q.HasExactly({"channel", "version", "platform", "account", "device"})) return Answer{400, "bad_parameters"};
    auto channel = Query::ParseInteger(*q.Find("channel"), kI32Min, kI32Max);
    if (!channel || *channel != 0) return Answer{400, "bad_channel"};
    if (!Contains(config_.accepted_versions, *q.Find("version"))) return Answer{400, "bad_version"};
    const std::string& platform = *q.Find("platform");
    if (!Contains(config_.accepted_platforms, platform)) return Answer{400, "bad_platform"};
    const std::string& account = *q.Find("account");
    if (account.empty() || account.size() > static_cast<size_t>(config_.max_account_bytes))
        return Answer{400, "bad_account"};
    if (q.Find("device")->size() > kMaxDeviceBytes) return Answer{400, "bad_device"};

    Answer a;
    RunTx(AccountStore::Mode::Write, [&](AccountTx& tx) {
        a = Answer{};
        int64_t now_ms = clock_();
        auto uid = tx.FindAccount(account);
        // A desktop account made under the old name (the hardware address)
        // moves to the new one the first time the client names both.
        const std::string& old_name = *q.Find("device");
        if (!uid && IsOldDesktopName(old_name) && platform == "PC") {
            if (auto old = tx.FindAccount(old_name); old && tx.RenameAccount(*old, account)) uid = old;
        }
        if (!uid && limits_ && !limits_->new_accounts.Take(Peer())) {
            metrics_.counters.limited_new_accounts.fetch_add(1, std::memory_order_relaxed);
            a = Answer{429, "too_many_new_accounts"};
            a.retry_after = limits_->new_accounts.RetryAfterSeconds();
            return false;
        }
        if (!uid) uid = rules_.CreateAccount(tx, account, platform, now_ms / 1000);
        if (!uid) uid = tx.FindAccount(account);  // created by a login that committed first
        if (!uid || !tx.LockAccount(*uid)) throw StorageError("login: the account vanished", true);
        // An account the operator banned gets no session.
        if (tx.GetBan(*uid)) {
            a = Answer{403, "banned"};
            return false;
        }
        // A new login replaces the account's earlier session.
        std::string token = SessionToken::New();
        tx.PutSession(
            *uid, SessionRecord{SessionToken::Hash(token), now_ms, now_ms / 1000 + config_.session_lifetime_seconds});
        auto role = tx.GetRole(*uid);
        if (!role) throw StorageError("login: the account has no role", false);
        a.fields = JsonWriter();
        a.fields.Key("uid").Int(*uid).Key("time").Int(now_ms).Key("session").String(token).Key("code").String("ok");
        a.fields.Key("role_data").Record(*role);
        return true;
    });
    return a;
}

// A battle's ticket: the server picks the seed and keeps the account as the
// battle starts from it, so that the win's record can be replayed from both.
Api::Answer Api::BattleTicket(const Credentials& c, int32_t level) {
    return WithSession(AccountStore::Mode::Write, c, [&](AccountTx& tx) {
        server::BattleTicket t;
        t.id = NewTicketId();
        t.uid = c.uid;
        t.level = level;
        OsRandom(&t.seed, sizeof t.seed);
        t.start_state = rules_.StartState(tx, c.uid);
        t.created_ms = clock_();
        if (t.start_state.empty()) return GameRules::Result::Refuse("no_account");
        tx.AddTicket(t, t.created_ms - config_.ticket_seconds * 1000, config_.max_open_tickets);
        GameRules::Result r;
        r.reply.Key("ticket").String(t.id).Key("seed").String(std::to_string(t.seed)).Key("level").Int(level);
        return r;
    });
}

Api::Answer Api::ReadRecordQuery(const Query& q, std::string_view body, RecordReport& report) {
    if (!q.HasExactly({"uid", "session", "time", "level", "ticket"})) return Answer{400, "bad_parameters"};
    Answer bad = ReadCredentials(q, report.c);
    if (!bad.code.empty()) return bad;
    auto level = Query::ParseInteger(*q.Find("level"), kI32Min, kI32Max);
    if (!level) return Answer{400, "bad_level"};
    if (!rules_.ChapterInRange(static_cast<int32_t>(*level))) return Answer{400, "bad_level"};
    report.level = static_cast<int32_t>(*level);
    report.ticket = *q.Find("ticket");
    if (!IsTransactionId(report.ticket)) return Answer{400, "unknown_ticket"};
    if (body.size() > static_cast<size_t>(config_.max_record_bytes)) return Answer{413, "record_too_large"};
    if (body.empty()) return Answer{400, "record_malformed"};
    report.record.assign(body.data(), body.size());
    return Answer{};
}

// The ticket must be this account's, unused, not expired and of the
// reported chapter; then its seed and start state go to the verifier.
Api::Answer Api::CheckTicket(RecordReport& report) {
    const int64_t now = clock_();
    return WithSession(AccountStore::Mode::Read, report.c, [&](AccountTx& tx) {
        auto t = tx.GetTicket(report.ticket);
        if (!t || t->uid != report.c.uid || now >= t->created_ms + config_.ticket_seconds * 1000)
            return GameRules::Result::Refuse("unknown_ticket", 400);
        if (t->used) return GameRules::Result::Refuse("ticket_used", 409);
        if (t->level != report.level) return GameRules::Result::Refuse("ticket_level", 400);
        report.seed = t->seed;
        report.start_state = t->start_state;
        return GameRules::Result{};
    });
}

// What the replay earned: a win is granted as the plain pass is, with the
// battle's kills, in one transaction that uses the ticket up.
Api::Answer Api::Grant(RecordReport& report, const Verdict& v) {
    if (v.kind == Verdict::Kind::Unavailable) {
        Answer a{503, "verifier_unavailable"};
        a.retry_after = 1;
        return a;
    }
    if (v.kind == Verdict::Kind::Refused) {
        int status = RecordRefusalStatus(v.code);
        engine::Log("verify: uid " + std::to_string(report.c.uid) + " level " + std::to_string(report.level) +
                    " refused " + v.code + (v.detail.empty() ? "" : " (" + v.detail + ")"));
        if (status == 0) {
            Answer a{503, "verifier_unavailable"};
            a.retry_after = 1;
            return a;
        }
        return Answer{status, v.code};
    }
    const int64_t now = clock_();
    return WithSession(AccountStore::Mode::Write, report.c, [&](AccountTx& tx) {
        return rules_.VerifiedPass(tx, report.c.uid, report.level, report.ticket, v.kills, now);
    });
}

void Api::FinishRecord(const ReportPtr& report, Answer& a) {
    HttpReply reply = Reply(kLevelPassedRecord, a);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - report->start).count();
    metrics_.Record(shard_, kLevelPassedRecord, reply.status != 200 || !a.code.empty(), seconds);
    report->answer(std::move(reply));
}

void Api::HandleRecord(const HttpRequest& request, const Query& query, std::chrono::steady_clock::time_point start,
                       RequestHandler::Answer answer) {
    auto report = std::make_shared<RecordReport>();
    report->start = start;
    report->answer = std::move(answer);
    report->peer = std::string(request.peer);
    report->request_id = NewRequestId();
    Answer a = ReadRecordQuery(query, request.body, *report);
    if (!a.code.empty()) return FinishRecord(report, a);
    if (!verifier_) {
        a = Answer{503, "verifier_unavailable"};
        return FinishRecord(report, a);
    }
    if (store_) {
        // Everything on this thread, the replay waited for (tests, benchmarks).
        a = Guarded(kLevelPassedRecord, report->request_id, [&] { return CheckTicket(*report); });
        if (!a.code.empty()) return FinishRecord(report, a);
        std::promise<Verdict> replayed;
        auto verdict = replayed.get_future();
        VerifyJob job{report->seed, report->level, report->start_state, report->record,
                      [&replayed](const Verdict& v) { replayed.set_value(v); }};
        Verdict v = verifier_->Submit(std::move(job)) ? verdict.get() : Verdict{};
        a = Guarded(kLevelPassedRecord, report->request_id, [&] { return Grant(*report, v); });
        return FinishRecord(report, a);
    }
    // The ticket on a reader; a job that finds it good answers kGoOn, and
    // the record goes on to the verifier.
    constexpr int kGoOn = 0;
    auto check = std::make_shared<StoragePool::Job>();
    check->deadline = start + std::chrono::milliseconds(config_.storage_deadline_ms);
    check->work = [this, report](AccountStore& store, const std::atomic<bool>& answered) {
        WorkerScope scope{&store, report->peer, &answered};
        ScopeGuard guard(scope);
        Answer done = Guarded(kLevelPassedRecord, report->request_id, [&] { return CheckTicket(*report); });
        if (done.code.empty()) return HttpReply{kGoOn, std::string()};
        return Reply(kLevelPassedRecord, done);
    };
    check->refusal = [this](const char* code) {
        Answer refused{503, code};
        return Reply(kLevelPassedRecord, refused);
    };
    check->answer = [this, report](HttpReply reply) {
        if (reply.status == kGoOn) return Replay(report);
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - report->start).count();
        metrics_.Record(shard_, kLevelPassedRecord, true, seconds);
        report->answer(std::move(reply));
    };
    held_.push_back(std::move(check));  // with the loop's other storage jobs, at its Flush
}

// The record to a verifier; its verdict to a writer of the account.
void Api::Replay(const ReportPtr& report) {
    VerifyJob job{
        report->seed, report->level, report->start_state, report->record, [this, report](const Verdict& v) {
            // A refusal needs no storage: nothing changes.
            if (v.kind != Verdict::Kind::Win) {
                Answer refused = Grant(*report, v);
                return FinishRecord(report, refused);
            }
            auto grant = std::make_shared<StoragePool::Job>();
            grant->mode = AccountStore::Mode::Write;
            grant->key = "u" + std::to_string(report->c.uid);
            grant->deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(config_.storage_deadline_ms);
            grant->work = [this, report, v](AccountStore& store, const std::atomic<bool>& answered) {
                WorkerScope scope{&store, report->peer, &answered};
                ScopeGuard guard(scope);
                Answer done = Guarded(kLevelPassedRecord, report->request_id, [&] { return Grant(*report, v); });
                return Reply(kLevelPassedRecord, done);
            };
            grant->refusal = [this](const char* code) {
                Answer refused{503, code};
                return Reply(kLevelPassedRecord, refused);
            };
            grant->answer = [this, report](HttpReply reply) {
                double seconds =
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - report->start).count();
                bool failed = reply.status != 200 || reply.body.find(R"("code":)") != std::string::npos;
                metrics_.Record(shard_, kLevelPassedRecord, failed, seconds);
                report->answer(std::move(reply));
            };
            pool_->Submit(std::move(grant));
        }};
    if (!verifier_->Submit(std::move(job))) {
        Answer busy{503, "verifier_unavailable"};
        busy.retry_after = 1;
        FinishRecord(report, busy);
    }
}

}  // namespace server
