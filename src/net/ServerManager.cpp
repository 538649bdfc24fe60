/*
 * Turns each server operation into one HTTP request on a shared runner and hands the reply text to
 * the caller's callback. The public requests differ in their URL, in whether the reply is logged
 * and, for the battle record, in carrying a body; they all pass through Send. Replies come out
 * only while Poll runs, which Awake hooks into the world's network phase and OnDestroy unhooks.
 * URLs and time-out are static, so they can be set before an instance exists.
 */
#include "net/ServerManager.h"

#include "data/ClientConfig.h"
#include "data/GameData.h"
#include "engine/core/Log.h"
#include "engine/scene/Registry.h"
#include "engine/scene/World.h"
#include "net/HttpNetMgr.h"

BW_COMPONENT(ServerManager);

namespace {
// Composes the endpoints for the default URL the first time the class is used.
const bool kUrlsComposed = (ServerManager::SetTestUrl(ServerManager::TestUrl), true);
}  // namespace

// The endpoints are finished strings, not computed on use, so a new base has to come through here;
// assigning TestUrl alone would leave them on the old one. The parameter is a copy, which lets the
// static initialiser pass TestUrl itself. "abc" becomes "abc/" and gives "abc/vekt/login"; an
// empty text becomes "/".
void ServerManager::SetTestUrl(std::string url) {
    if (url.empty() || url.back() != '/') url += '/';
    TestUrl = std::move(url);
    LoginUrl = TestUrl + "vekt/login";
    LianTiUrl = TestUrl + "vekt/curliantixiuling";
    UpLianTiUrl = TestUrl + "vekt/liantixiuling";
    WeaponUrl = TestUrl + "vekt/curweapon";
    UpWeaponUrl = TestUrl + "vekt/weapon";
    ChangeWeaponUrl = TestUrl + "vekt/changeweapon";
    GetSkillInfoUrl = TestUrl + "vekt/curskill";
    UpSkillInfoUrl = TestUrl + "vekt/updateskill";
    PassLvUrl = TestUrl + "vekt/levelpassed";
    BattleTicketUrl = TestUrl + "vekt/battleticket";
    PassLvRecordUrl = TestUrl + "vekt/levelpassedrecord";
    ChengJiuUrl = TestUrl + "vekt/chengjiu";
    ChengJiuRewardUrl = TestUrl + "vekt/chengjiureward";
    ShopChestUrl = TestUrl + "vekt/shopchest";
    AdvertRewardUrl = TestUrl + "vekt/advertreward";
}

// The static time-out serves an instance created later, which picks it up in Awake; one already
// alive has to be told through its runner.
void ServerManager::ApplySettings(const ClientConfig& config) {
    SetTestUrl(config.server);
    HttpTimeoutSeconds = config.http_timeout_seconds;
    if (Instance) Instance->runner_.SetTimeoutSeconds(HttpTimeoutSeconds);
}

// Built anew on each call, so the values are those GameData holds at that moment. Send adds
// nothing itself: callers put these in front of their own parameters.
HttpParams ServerManager::Credentials() {
    const LoginData& login = GameData::UserLoginData;
    HttpParams param;
    param.Add("uid", login.uid);
    param.Add("session", login.session);
    param.Add("time", login.time);
    return param;
}

// The newest instance takes over Instance. Without a world no hook is set, and replies then wait
// until someone calls Poll.
void ServerManager::Awake() {
    (void)kUrlsComposed;
    Instance = this;
    runner_.SetTimeoutSeconds(HttpTimeoutSeconds);
    if (engine::World* world = gameObject().GetWorld()) {
        world->DontDestroyOnLoad(&gameObject());
        hookedWorld_ = world;
        phaseHook_ = world->OnPhase(engine::Phase::Network, [this] { Poll(); });
    }
}

void ServerManager::OnDestroy() {
    // The hook's lambda holds `this`, so it has to go before the component does. The world is
    // remembered from Awake, so the hook is removed from the world that gave out its number.
    if (hookedWorld_ && phaseHook_ >= 0) hookedWorld_->RemovePhaseHook(phaseHook_);
    phaseHook_ = -1;
    hookedWorld_ = nullptr;
    // A later instance may have taken over Instance; destroying the older one must not clear it.
    if (Instance == this) Instance = nullptr;
}

void ServerManager::Poll() { runner_.Poll(); }

void ServerManager::Send(const std::string& url, HttpParams param, ReplyCallback callback, bool logReply,
                         const std::vector<uint8_t>* body) {
    HttpCallback onBody = [callback = std::move(callback), logReply](const HttpBody& body) {
        // The reply is taken as text, which matches the kHttpTEXT handler asked for below; another
        // handler type would need another branch here. An empty callback is allowed.
        const std::string& text = std::get<std::string>(body);
        if (logReply) engine::Log(text);
        if (callback) callback(text);
    };
    // The pointer, not the length, picks the method: an empty record is still sent as a POST.
    auto request = HttpNetMgr::HTTPRequest(url, std::move(param), body ? MethodType::POST : MethodType::GET,
                                           std::move(onBody), DownloadHanlderType::kHttpTEXT);
    // The bytes are copied into the request before it starts, so the caller's vector need not
    // outlive this call.
    if (body) request->SetBinaryBody(std::string(body->begin(), body->end()));
    runner_.Start(std::move(request));
}

void ServerManager::LoginServer(HttpParams param, ReplyCallback callback) {
    Send(LoginUrl, std::move(param), std::move(callback), false);
}
void ServerManager::GetLianTiData(HttpParams param, ReplyCallback callback) {
    Send(LianTiUrl, std::move(param), std::move(callback), true);
}
void ServerManager::UpLianTiByID(HttpParams param, ReplyCallback callback) {
    Send(UpLianTiUrl, std::move(param), std::move(callback), true);
}
void ServerManager::GetWeaponData(HttpParams param, ReplyCallback callback) {
    Send(WeaponUrl, std::move(param), std::move(callback), true);
}
void ServerManager::UpWeaponData(HttpParams param, ReplyCallback callback) {
    Send(UpWeaponUrl, std::move(param), std::move(callback), true);
}
void ServerManager::ChangeWeapon(HttpParams param, ReplyCallback callback) {
    Send(ChangeWeaponUrl, std::move(param), std::move(callback), false);
}
void ServerManager::GetSkillInfo(HttpParams param, ReplyCallback callback) {
    Send(GetSkillInfoUrl, std::move(param), std::move(callback), true);
}
void ServerManager::UpSkillAtr(HttpParams param, ReplyCallback callback) {
    Send(UpSkillInfoUrl, std::move(param), std::move(callback), false);
}
void ServerManager::PassLvReq(HttpParams param, ReplyCallback callback) {
    Send(PassLvUrl, std::move(param), std::move(callback), true);
}
void ServerManager::BattleTicket(HttpParams param, ReplyCallback callback) {
    Send(BattleTicketUrl, std::move(param), std::move(callback), true);
}
// `record` lives only until this call returns, which is enough because Send copies it at once.
void ServerManager::PassLvRecordReq(HttpParams param, std::vector<uint8_t> record, ReplyCallback callback) {
    Send(PassLvRecordUrl, std::move(param), std::move(callback), true, &record);
}
void ServerManager::GetChengJiu(HttpParams param, ReplyCallback callback) {
    Send(ChengJiuUrl, std::move(param), std::move(callback), true);
}
void ServerManager::ChengJiuReward(HttpParams param, ReplyCallback callback) {
    Send(ChengJiuRewardUrl, std::move(param), std::move(callback), true);
}
void ServerManager::ShopChest(HttpParams param, ReplyCallback callback) {
    Send(ShopChestUrl, std::move(param), std::move(callback), true);
}
void ServerManager::AdvertReward(HttpParams param, ReplyCallback callback) {
    Send(AdvertRewardUrl, std::move(param), std::move(callback), true);
}
