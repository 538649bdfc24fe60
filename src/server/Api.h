#pragma once
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "server/AccountStore.h"
#include "server/Config.h"
#include "server/GameRules.h"
#include "server/Metrics.h"
#include "server/Query.h"
#include "server/RateLimiter.h"
#include "server/RequestHandler.h"
#include "server/Routes.h"
#include "server/StoragePool.h"
#include "server/VerifierPool.h"

namespace server {

// The game's endpoints: checks every parameter, the session, runs the
// request as one transaction and writes the JSON reply. Every refusal is a
// reply whose "success" is not "success" (for the login: false) with a short
// "code".
//
// On an event loop (made with a storage pool) the loop only parses and
// checks: the endpoint runs once without storage to find its refusals and
// whether it needs the database, and only then goes to the pool, where a
// worker runs it again with its own connection. Made with a store of its
// own, it runs everything on the caller's thread (tests and benchmarks).
class Api : public RequestHandler {
public:
    // Milliseconds since the epoch; tests move it to age sessions.
    using Clock = std::function<int64_t()>;
    static int64_t SystemClock();

    Api(StoragePool& pool, Limits& limits, const GameRules& rules, const Config& config, Metrics& metrics, int shard,
        Clock clock = SystemClock);
    Api(std::unique_ptr<AccountStore> store, const GameRules& rules, const Config& config, Metrics& metrics, int shard,
        Clock clock = SystemClock);

    // The verifier processes that replay the records of reported wins; without
    // them a record is answered 503 verifier_unavailable.
    void UseVerifier(VerifierPool* verifier) { verifier_ = verifier; }

    void Handle(const HttpRequest& request, RequestHandler::Answer answer) override;
    // Hands the storage jobs of the requests handled since the last Flush
    // to the pool together.
    void Flush() override;
    HttpReply Refuse(int status, std::string_view code) override;
    // The reply of one request, waited for (tests and benchmarks).
    HttpReply Handle(std::string_view target);

private:
    friend const std::vector<Route>& Routes();
    using Answer = server::Answer;  // an endpoint's reply (not the HTTP layer's callback)
    struct Credentials {
        int32_t uid = 0;
        std::string session;
        int64_t time = 0;
    };

    // A won battle reported with its record, on its way through the checks,
    // the verifier and the grant.
    struct RecordReport;
    using ReportPtr = std::shared_ptr<RecordReport>;

    // The endpoint with its failures caught, and its reply.
    Answer Serve(int endpoint, const Query& query, std::string_view request_id);
    Answer Guarded(int endpoint, std::string_view request_id, const std::function<Answer()>& body);
    // The record's report: its parameters here, then the ticket on a storage
    // worker, the replay on a verifier, and the grant on a storage worker.
    void HandleRecord(const HttpRequest& request, const Query& query, std::chrono::steady_clock::time_point start,
                      RequestHandler::Answer answer);
    Answer ReadRecordQuery(const Query& query, std::string_view body, RecordReport& report);
    Answer CheckTicket(RecordReport& report);
    void Replay(const ReportPtr& report);
    Answer Grant(RecordReport& report, const Verdict& verdict);
    void FinishRecord(const ReportPtr& report, Answer& answer);
    Answer BattleTicket(const Credentials& c, int32_t level);
    HttpReply Reply(int endpoint, Answer& answer);
    void Health(std::chrono::steady_clock::time_point start, RequestHandler::Answer answer);
    // One transaction: on the pool's worker, on the own store, or (on a
    // loop) only noted as needed.
    void RunTx(AccountStore::Mode mode, const std::function<bool(AccountTx&)>& body);

    // The route's parameters checked, then its handler.
    Answer Dispatch(int endpoint, const Query& query);
    // The routes' handlers (see Routes()): each runs with its parameters checked.
    Answer Login(const Query& query);
    Answer CurLianTi(const Query& query);
    Answer LianTi(const Query& query);
    Answer CurWeapon(const Query& query);
    Answer Weapon(const Query& query);
    Answer ChangeWeapon(const Query& query);
    Answer CurSkill(const Query& query);
    Answer UpdateSkill(const Query& query);
    Answer LevelPassed(const Query& query);
    Answer ChengJiu(const Query& query);
    Answer ChengJiuReward(const Query& query);
    Answer ShopChest(const Query& query);
    // A finished rewarded advert, in the form of an advert network's
    // server-side reward callback.
    Answer AdvertReward(const Query& query);
    Answer BattleTicketRoute(const Query& query);
    // uid, session and time of a query whose parameters are checked.
    static Credentials CredentialsOf(const Query& query);
    // The session check inside a transaction; empty on success.
    std::string CheckSession(AccountTx& tx, const Credentials& c);
    // Runs a read or an account write with the session checked first.
    Answer WithSession(AccountStore::Mode mode, const Credentials& c,
                       const std::function<GameRules::Result(AccountTx&)>& body);

    std::unique_ptr<AccountStore> store_;
    StoragePool* pool_ = nullptr;
    std::vector<StoragePool::JobPtr> held_;  // storage jobs until Flush
    VerifierPool* verifier_ = nullptr;
    Limits* limits_ = nullptr;
    // What the storage-free pass of the current request found (loop only).
    struct Probe {
        bool needs_storage = false;
        AccountStore::Mode mode = AccountStore::Mode::Read;
    } probe_;
    const GameRules& rules_;
    const Config& config_;
    Metrics& metrics_;
    int shard_;
    Clock clock_;
};

}  // namespace server
