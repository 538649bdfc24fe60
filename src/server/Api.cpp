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

#include "engine/core/Assert.h"
#include "engine/core/Log.h"
#include "server/LedgerTx.h"
#include "server/SessionToken.h"

namespace server {

namespace {

constexpr int64_t kI32Min = std::numeric_limits<int32_t>::min();
constexpr int64_t kI32Max = std::numeric_limits<int32_t>::max();
constexpr size_t kMaxDeviceBytes = 128;

using Kind = Param::Kind;
// The parameters most routes share: the account and its session.
const Param kUid{"uid", Kind::Integer, 1, kI32Max};
const Param kSession{"session", Kind::Session};
const Param kTime{"time", Kind::Integer, 0, std::numeric_limits<int64_t>::max()};
std::vector<Param> WithCredentials(std::vector<Param> more) {
    std::vector<Param> params{kUid, kSession, kTime};
    params.insert(params.end(), more.begin(), more.end());
    return params;
}
const Param kId{"id", Kind::Integer, kI32Min, kI32Max};
const Param kLevel{"level", Kind::Integer, kI32Min, kI32Max};  // a chapter, checked against the tables

// The route's parameters, in the table's order: each present, no other,
// each as the table says. Empty: all good; else the refusal.
Answer CheckParams(const Route& route, const Query& q) {
    for (const Param& p : route.params)
        if (p.missing && !q.Find(p.name)) return Answer{400, p.missing};
    bool shape = q.Params().size() == route.params.size();
    for (const Param& p : route.params) shape = shape && q.Find(p.name);
    if (!shape) return Answer{400, "bad_parameters"};
    for (const Param& p : route.params) {
        const std::string& value = *q.Find(p.name);
        if (p.kind == Kind::Integer && !Query::ParseInteger(value, p.lo, p.hi))
            return Answer{400, "bad_" + std::string(p.name)};
        if (p.kind == Kind::Session && !SessionToken::IsWellFormed(value)) return Answer{401, "bad_session"};
    }
    return Answer{};
}

// An integer parameter that CheckParams has passed.
int32_t IntOf(const Query& q, std::string_view name) {
    return static_cast<int32_t>(Query::ParseInteger(*q.Find(name), kI32Min, kI32Max).value_or(0));
}

// The route a raw path names; Routes().size() ("other") for none.
int RouteOf(std::string_view target) {
    std::string_view path = target.substr(0, target.find('?'));
    const auto& routes = Routes();
    for (size_t i = 0; i < routes.size(); ++i)
        if (routes[i].path == path) return static_cast<int>(i);
    return static_cast<int>(routes.size());
}

int RouteNamed(std::string_view name) {
    const auto& routes = Routes();
    for (size_t i = 0; i < routes.size(); ++i)
        if (routes[i].name == name) return static_cast<int>(i);
    return static_cast<int>(routes.size());
}

// The routes that are served in their own way, and the count of the rest.
const int kLogin = RouteNamed("login");
const int kLevelPassedRecord = RouteNamed("levelpassedrecord");
const int kHealthz = RouteNamed("healthz");
const int kMetrics = RouteNamed("metrics");
const int kOther = static_cast<int>(Routes().size());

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
        LedgerTx ledger(tx, LedgerSource{std::string(Routes()[static_cast<size_t>(t_request.endpoint)].name),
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
    int endpoint = RouteOf(target);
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
    if (request.post != Routes()[static_cast<size_t>(endpoint)].post) {
        a = Answer{405, "method_not_allowed"};
        return finish(a, answer);
    }
    if (endpoint == kLevelPassedRecord) return HandleRecord(request, *query, start, std::move(answer));
    // The pass without storage: parameter refusals are answered here.
    probe_ = Probe{};
    std::string request_id = NewRequestId();
    a = Serve(endpoint, *query, request_id);
    if (!probe_.needs_storage || store_) return finish(a, answer);
    BW_ASSERT(probe_.mode == AccountStore::Mode::Read || Routes()[static_cast<size_t>(endpoint)].storage == Storage::Write,
              "a route writes only when the table says it may");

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

// The routes, in the order of their metrics. Paths of the game live under /vekt/.
const std::vector<Route>& Routes() {
    using S = Storage;
    static const std::vector<Route> routes = {
        {"login", "/vekt/login", false, S::Write,
         {{"channel", Kind::Integer, 0, 0},
          {"version"},
          {"platform", Kind::Text, 0, 0, "missing_account"},
          {"account", Kind::Text, 0, 0, "missing_account"},
          {"device"}},
         false, &Api::Login},
        {"curliantixiuling", "/vekt/curliantixiuling", false, S::Read, WithCredentials({}), false, &Api::CurLianTi},
        {"liantixiuling", "/vekt/liantixiuling", false, S::Write, WithCredentials({kId}), false, &Api::LianTi},
        {"curweapon", "/vekt/curweapon", false, S::Read, WithCredentials({}), false, &Api::CurWeapon},
        {"weapon", "/vekt/weapon", false, S::Write, WithCredentials({kId}), false, &Api::Weapon},
        {"changeweapon", "/vekt/changeweapon", false, S::Write, WithCredentials({kId}), false, &Api::ChangeWeapon},
        {"curskill", "/vekt/curskill", false, S::Read, WithCredentials({}), false, &Api::CurSkill},
        {"updateskill", "/vekt/updateskill", false, S::Write, WithCredentials({kId}), false, &Api::UpdateSkill},
        {"levelpassed", "/vekt/levelpassed", false, S::Write, WithCredentials({kLevel}), false, &Api::LevelPassed},
        // kills 0 reads the state only
        {"chengjiu", "/vekt/chengjiu", false, S::Write, WithCredentials({{"kills", Kind::Integer, 0, kI32Max}}), false,
         &Api::ChengJiu},
        {"chengjiureward", "/vekt/chengjiureward", false, S::Write, WithCredentials({kId}), false,
         &Api::ChengJiuReward},
        {"shopchest", "/vekt/shopchest", false, S::Write, WithCredentials({kId}), false, &Api::ShopChest},
        // The client's form; with a callback secret set, the network's signed form (see AdvertReward).
        {"advertreward", "/vekt/advertreward", false, S::Write,
         WithCredentials({{"placement"}, {"trans_id"}, {"reward_name"}, {"reward_amount"}}), true,
         &Api::AdvertReward},
        {"battleticket", "/vekt/battleticket", false, S::Write, WithCredentials({kLevel}), false,
         &Api::BattleTicketRoute},
        // The record of a won battle as the body: through the ticket, the verifier and the grant.
        {"levelpassedrecord", "/vekt/levelpassedrecord", true, S::Write, WithCredentials({kLevel, {"ticket"}}),
         false, nullptr},
        {"healthz", "/healthz", false, S::Read, {}, false, nullptr},
        {"metrics", "/metrics", false, S::None, {}, false, nullptr},
    };
    return routes;
}

Api::Answer Api::Dispatch(int endpoint, const Query& q) {
    const Route& route = Routes()[static_cast<size_t>(endpoint)];
    BW_ASSERT(route.handler, "routes without a handler are served before the dispatch");
    if (!route.own_params) {
        Answer bad = CheckParams(route, q);
        if (!bad.code.empty()) return bad;
    }
    return (this->*route.handler)(q);
}

Api::Credentials Api::CredentialsOf(const Query& q) {
    Credentials c;
    c.uid = IntOf(q, "uid");
    c.session = *q.Find("session");
    c.time = Query::ParseInteger(*q.Find("time"), 0, std::numeric_limits<int64_t>::max()).value_or(0);
    return c;
}

Api::Answer Api::CurLianTi(const Query& q) {
    Credentials c = CredentialsOf(q);
    return WithSession(AccountStore::Mode::Read, c, [&](AccountTx& tx) {
        GameRules::Result r;
        r.reply.Key("data").BeginArray();
        for (int32_t level : rules_.AttributeLevels(tx, c.uid)) r.reply.Int(level);
        r.reply.EndArray();
        return r;
    });
}

Api::Answer Api::CurWeapon(const Query& q) {
    Credentials c = CredentialsOf(q);
    return WithSession(AccountStore::Mode::Read, c, [&](AccountTx& tx) {
        GameRules::Result r;
        r.reply.Key("data").List(rules_.Weapons(tx, c.uid));
        return r;
    });
}

Api::Answer Api::CurSkill(const Query& q) {
    Credentials c = CredentialsOf(q);
    return WithSession(AccountStore::Mode::Read, c, [&](AccountTx& tx) {
        GameRules::Result r;
        r.reply.Key("skill").List(rules_.Skills(tx, c.uid));
        r.reply.Key("fragments").List(rules_.Fragments(tx, c.uid));
        return r;
    });
}

Api::Answer Api::LianTi(const Query& q) {
    Credentials c = CredentialsOf(q);
    int32_t id = IntOf(q, "id");
    if (!rules_.KnownAttribute(id)) return Answer{400, "unknown_attribute"};
    return WithSession(AccountStore::Mode::Write, c,
                       [&](AccountTx& tx) { return rules_.UpgradeAttribute(tx, c.uid, id); });
}

Api::Answer Api::Weapon(const Query& q) {
    Credentials c = CredentialsOf(q);
    int32_t id = IntOf(q, "id");
    if (!rules_.KnownWeapon(id)) return Answer{400, "unknown_weapon"};
    return WithSession(AccountStore::Mode::Write, c, [&](AccountTx& tx) { return rules_.UpgradeWeapon(tx, c.uid, id); });
}

Api::Answer Api::ChangeWeapon(const Query& q) {
    Credentials c = CredentialsOf(q);
    int32_t id = IntOf(q, "id");
    if (!rules_.KnownWeapon(id)) return Answer{400, "unknown_weapon"};
    return WithSession(AccountStore::Mode::Write, c, [&](AccountTx& tx) { return rules_.ChangeWeapon(tx, c.uid, id); });
}

Api::Answer Api::UpdateSkill(const Query& q) {
    Credentials c = CredentialsOf(q);
    int32_t id = IntOf(q, "id");
    if (!rules_.KnownFragment(id)) return Answer{400, "unknown_fragment"};
    return WithSession(AccountStore::Mode::Write, c, [&](AccountTx& tx) { return rules_.UpgradeSkill(tx, c.uid, id); });
}

Api::Answer Api::LevelPassed(const Query& q) {
    Credentials c = CredentialsOf(q);
    int32_t level = IntOf(q, "level");
    if (!rules_.ChapterInRange(level)) return Answer{400, "bad_level"};
    // Wins are proven by their record; the plain report is taken only
    // when the operator turned that off, and then under the time rule.
    if (config_.verify_enabled) return Answer{403, "record_required"};
    return WithSession(AccountStore::Mode::Write, c,
                       [&](AccountTx& tx) { return rules_.PlainPass(tx, c.uid, level, c.time, clock_()); });
}

Api::Answer Api::BattleTicketRoute(const Query& q) {
    Credentials c = CredentialsOf(q);
    int32_t level = IntOf(q, "level");
    if (!rules_.ChapterInRange(level)) return Answer{400, "bad_level"};
    return BattleTicket(c, level);
}

Api::Answer Api::ChengJiu(const Query& q) {
    // The kills of battles not reported yet; 0 reads the state only.
    Credentials c = CredentialsOf(q);
    int32_t kills = IntOf(q, "kills");
    return WithSession(kills > 0 ? AccountStore::Mode::Write : AccountStore::Mode::Read, c,
                       [&](AccountTx& tx) { return rules_.Achievements(tx, c.uid, kills); });
}

Api::Answer Api::ChengJiuReward(const Query& q) {
    Credentials c = CredentialsOf(q);
    int32_t id = IntOf(q, "id");
    if (!rules_.KnownAchievement(id)) return Answer{400, "unknown_achievement"};
    return WithSession(AccountStore::Mode::Write, c,
                       [&](AccountTx& tx) { return rules_.ClaimAchievement(tx, c.uid, id); });
}

Api::Answer Api::ShopChest(const Query& q) {
    Credentials c = CredentialsOf(q);
    int32_t id = IntOf(q, "id");
    if (!rules_.KnownChest(id)) return Answer{400, "unknown_goods"};
    return WithSession(AccountStore::Mode::Write, c, [&](AccountTx& tx) {
        return rules_.OpenChest(tx, c.uid, id, [](int32_t lo, int32_t hi) {
            return std::uniform_int_distribution<int32_t>(lo, hi - 1)(ThreadRandom());
        });
    });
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
    static const Route kSigned{"advertreward", "/vekt/advertreward", false, Storage::Write,
                               {kUid, {"placement"}, {"trans_id"}, {"reward_name"}, {"reward_amount"}, {"sign"}}};
    const Route& form = signed_form ? kSigned : Routes()[static_cast<size_t>(RouteNamed("advertreward"))];
    Answer bad = CheckParams(form, q);
    if (!bad.code.empty()) return bad;
    Credentials c = signed_form ? Credentials{IntOf(q, "uid"), "", 0} : CredentialsOf(q);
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
    Answer bad = CheckParams(Routes()[static_cast<size_t>(kLevelPassedRecord)], q);
    if (!bad.code.empty()) return bad;
    report.c = CredentialsOf(q);
    report.level = IntOf(q, "level");
    if (!rules_.ChapterInRange(report.level)) return Answer{400, "bad_level"};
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
