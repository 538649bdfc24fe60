#pragma once
#include <functional>
#include <string>
#include <vector>

#include "engine/scene/Component.h"
#include "net/HttpParams.h"
#include "net/HttpRoutineRunner.h"

struct ClientConfig;

// The one long-lived component that knows the game server's endpoints. Each
// operation sends one GET request (the report of a recorded win: a POST of
// the record, its parameters in the query) with its parameters and hands the reply
// text to the callback in a later frame; a transport failure arrives as a
// reply that is no success (an empty text). The component marks its object
// to survive scene changes, so replies still arrive after a scene change:
// a callback that touches a screen must check that the screen is still there.
//
// The replies of GetLianTiData, GetWeaponData, GetSkillInfo, UpLianTiByID,
// UpWeaponData, PassLvReq and the four beyond the nine are written to the log here, before the
// callback runs; those of LoginServer, UpSkillAtr and ChangeWeapon are not.
class ServerManager : public engine::Component {
public:
    using ReplyCallback = std::function<void(const std::string& text)>;

    // The server's base URL, ending in "/". A setting: config/client.json
    // "server", overridden by the command line's --server.
    static inline std::string TestUrl = "http://127.0.0.1:8640/";
    // The longest a request may take; config/client.json "http_timeout_seconds".
    static inline double HttpTimeoutSeconds = HttpRoutineRunner::kDefaultTimeoutSeconds;
    // The one live ServerManager (nullptr before the login scene creates it).
    static inline ServerManager* Instance = nullptr;

    // The endpoints, TestUrl followed by their paths.
    static inline std::string LoginUrl;
    static inline std::string LianTiUrl;
    static inline std::string UpLianTiUrl;
    static inline std::string WeaponUrl;
    static inline std::string UpWeaponUrl;
    static inline std::string ChangeWeaponUrl;
    static inline std::string GetSkillInfoUrl;
    static inline std::string UpSkillInfoUrl;
    static inline std::string PassLvUrl;
    // Verified wins: the battle's ticket at the chapter start, and the won
    // battle's record in place of the plain report.
    static inline std::string BattleTicketUrl;
    static inline std::string PassLvRecordUrl;
    // Beyond the nine: what the shop, the achievements and the adverts keep on the server.
    static inline std::string ChengJiuUrl;
    static inline std::string ChengJiuRewardUrl;
    static inline std::string ShopChestUrl;
    static inline std::string AdvertRewardUrl;

    // Sets TestUrl (adding the closing "/" when it is missing) and composes
    // the endpoint URLs from it. Done before the component is created.
    static void SetTestUrl(std::string url);
    // TestUrl and the time-out from the client's settings.
    static void ApplySettings(const ClientConfig& config);

    // The credentials every request but the login starts with, in order:
    // "uid", "session", "time", from the login reply kept in GameData.
    static HttpParams Credentials();

    // The nine requests. `param` is the query, in order; the callback gets
    // the reply text, at most once.
    void LoginServer(HttpParams param, ReplyCallback callback);
    void GetLianTiData(HttpParams param, ReplyCallback callback);
    void UpLianTiByID(HttpParams param, ReplyCallback callback);
    void GetWeaponData(HttpParams param, ReplyCallback callback);
    void UpWeaponData(HttpParams param, ReplyCallback callback);
    void ChangeWeapon(HttpParams param, ReplyCallback callback);
    void GetSkillInfo(HttpParams param, ReplyCallback callback);
    void UpSkillAtr(HttpParams param, ReplyCallback callback);
    void PassLvReq(HttpParams param, ReplyCallback callback);

    // Credentials and "level" (the chapter chosen): a ticket for that battle,
    // {"ticket", "seed" (decimal text), "level"}. An old server answers 404.
    void BattleTicket(HttpParams param, ReplyCallback callback);
    // Credentials, "level" and "ticket", and the battle's record as the
    // body: the report of a won battle that the server replays before it
    // grants; the reply is levelpassed's (PassLvRet).
    void PassLvRecordReq(HttpParams param, std::vector<uint8_t> record, ReplyCallback callback);

    // Credentials and "kills" (the kills not reported yet): the achievement
    // state, ChengJiuS2C.
    void GetChengJiu(HttpParams param, ReplyCallback callback);
    // Credentials and "id" (the achievement type): claims its step, ChengJiuS2C.
    void ChengJiuReward(HttpParams param, ReplyCallback callback);
    // Credentials and "id" (the goods number, 3 or 4): buys that chest, ShopChestS2C.
    void ShopChest(HttpParams param, ReplyCallback callback);
    // Credentials, "placement", "trans_id", "reward_name", "reward_amount":
    // a rewarded advert watched to its end, AdvertRewardS2C.
    void AdvertReward(HttpParams param, ReplyCallback callback);

    // Moves the requests on and delivers finished replies. The world calls
    // it once a frame, in the network phase; tests without a frame loop may
    // call it themselves.
    void Poll();
    HttpRoutineRunner& Runner() { return runner_; }

    void Awake() override;
    void OnDestroy() override;

private:
    void Send(const std::string& url, HttpParams param, ReplyCallback callback, bool logReply,
              const std::vector<uint8_t>* body = nullptr);

    HttpRoutineRunner runner_;
    int phaseHook_ = -1;
    engine::World* hookedWorld_ = nullptr;
};
