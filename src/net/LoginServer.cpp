#include "net/LoginServer.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "data/GameData.h"
#include "engine/core/Log.h"
#include "engine/scene/Fields.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Registry.h"
#include "engine/scene/Time.h"
#include "engine/scene/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "net/LianTiC2S.h"
#include "net/NetworkInterfaces.h"
#include "net/ServerManager.h"
#include "net/ServerReply.h"
#include "net/SkillFragmentS2C.h"
#include "net/WeaponInfoDataS2C.h"
#ifdef __ANDROID__
#include "net/AndroidInterface.h"
#endif
#ifdef __EMSCRIPTEN__
#include "net/BrowserDevice.h"
#endif

BW_COMPONENT(LoginServer);

namespace {
// A reply may come back after the login scene has gone; it then finds no
// controller and changes nothing.
template <class Handler>
ServerManager::ReplyCallback Continue(LoginServer* self, Handler handler) {
    engine::Handle<LoginServer> handle(self);
    return [handle, handler](const std::string& text) {
        if (LoginServer* live = handle.Get()) (live->*handler)(text);
    };
}
}  // namespace

void LoginServer::Fields(engine::FieldVisitor& v) {
    v("Tips", Tips);
    v("Tips2", Tips2);
    v("Account", Account);
    v("LoginBtn", LoginBtn);
    v("Connecting", Connecting);
    v("ConnectingRing", ConnectingRing);
}

void LoginServer::Awake() {
    if (engine::Button* button = LoginBtn.Get()) {
        button->Bind([this] { LoginBtnClick(); });
    }
}

void LoginServer::Start() { LoginBtnClick(); }

void LoginServer::Update() {
    // Any request of the chain still out: after a moment the player sees that
    // the game is connecting, with a ring that fills and empties in turn.
    const bool waiting = ServerManager::Instance && ServerManager::Instance->Runner().InFlight() > 0;
    const double now = time().UnscaledTime();
    if (!waiting) waitingSince_ = -1;
    else if (waitingSince_ < 0) waitingSince_ = now;
    const bool show = waiting && now - waitingSince_ >= kShowWaitAfter;
    if (engine::GameObject* connecting = Connecting.Get())
        if (connecting->ActiveSelf() != show) connecting->SetActive(show);
    if (engine::Image* ring = ConnectingRing.Get(); ring && show) {
        constexpr double kTurn = 0.9;  // seconds a fill or an emptying takes
        const double turns = (now - waitingSince_) / kTurn;
        const float part = static_cast<float>(turns - std::floor(turns));
        const bool filling = static_cast<long>(std::floor(turns)) % 2 == 0;
        ring->fillClockwise = filling;
        ring->fillAmount = filling ? part : 1 - part;
    }
}

void LoginServer::LoginBtnClick() {
    // A new try: the last failure's message goes while it waits.
    if (engine::Text* tips = Tips.Get()) tips->gameObject().SetActive(false);
    HttpParams param;
    param.Add("channel", 0);
    param.Add("version", "1.0");
#ifdef __ANDROID__
    param.Add("platform", "Android");
    param.Add("account", AndroidInterface::GetInstance().GetAndroidPhoneUnid());
    engine::Log("这里安卓设备");
#elif defined(__EMSCRIPTEN__)
    // The browser logs in as the desktop does, with its kept random id for the address.
    engine::Log("Browser");
    param.Add("platform", "PC");
    param.Add("account", BrowserDevice::Id());
    param.Add("device", "");  // no older name to move the account from
#else
    // Every build but Android's is the desktop one.
    engine::Log("Editor");
    param.Add("platform", "PC");
    // The account is a hash of the machine's own id, which no one on the
    // network sees; the hardware address that named the account before goes
    // along as the device, so that the server moves an old account over.
    const std::string old_name = GetMacAddress();
    param.Add("account", NetworkInterfaces::DeviceId(NetworkInterfaces::MachineId(), old_name));
    param.Add("device", old_name);
#endif
#ifdef __ANDROID__
    param.Add("device", "");
#endif
    if (!ServerManager::Instance) {
        engine::Log("LoginServer: no ServerManager in the scene");
        ShowTips(kUnreachableText);
        return;
    }
    ServerManager::Instance->LoginServer(std::move(param), Continue(this, &LoginServer::OnLoginReply));
}

void LoginServer::OnLoginReply(const std::string& text) {
    LoginData reply;
    if (!ServerReply::Parse(text, reply)) {
        ShowTips(kUnreachableText);
        return;
    }
    GameData::UserLoginData = reply;
    if (!ServerReply::IsSuccess(reply)) {
        ShowTips(RefusalMessage(reply.code));
        return;
    }
    CopyBaseValues(reply.role_data, GameData::UserData);
    GameData::AccountEnemyAttackSpeed = reply.role_data.EnemyAttackSpeed;
    GameData::AccountEnemyMoveSpeed = reply.role_data.EnemyMoveSpeed;
    RequestLianTiData();
}

void LoginServer::CopyBaseValues(const RoleBaseData& role, Player& hero) {
    hero.Hp = role.BaseHp;
    hero.Defened = role.BaseDefened;
    hero.Crt = role.BaseCrt;
    hero.Speed = role.BaseSpeed;
    hero.Miss = role.BaseMiss;
    hero.CD = role.BaseCD;
    hero.Healthy = role.BaseHealthy;
    hero.HealLv = role.BaseHealLv;
    hero.ExpBuf = role.BaseExpBuf;
    hero.Exp = static_cast<float>(role.BaseExp);
    hero.Attack = role.BaseAttack;
}

void LoginServer::RequestLianTiData() {
    if (!ServerManager::Instance) return;
    ServerManager::Instance->GetLianTiData(ServerManager::Credentials(), Continue(this, &LoginServer::OnLianTiReply));
}

void LoginServer::OnLianTiReply(const std::string& text) {
    LianTiC2S reply;
    if (!ServerReply::Parse(text, reply)) {
        ShowTips(kUnreachableText);
        return;
    }
    if (!ServerReply::IsSuccess(reply)) return;
    GameData::LianTiAtributeLv = std::vector<int32_t>(reply.data.begin(), reply.data.end());
    RequestWeaponData();
}

void LoginServer::RequestWeaponData() {
    if (!ServerManager::Instance) return;
    ServerManager::Instance->GetWeaponData(ServerManager::Credentials(), Continue(this, &LoginServer::OnWeaponReply));
}

void LoginServer::OnWeaponReply(const std::string& text) {
    WeaponInfoDataS2C reply;
    if (!ServerReply::Parse(text, reply)) {
        ShowTips(kUnreachableText);
        return;
    }
    if (!ServerReply::IsSuccess(reply)) return;
    GameData::WeaponInfoData = std::move(reply.data);
    // The weapon screen pages through the weapons in id order.
    std::stable_sort(GameData::WeaponInfoData.begin(), GameData::WeaponInfoData.end(),
                     [](const WeaponInfo& a, const WeaponInfo& b) { return a.id < b.id; });
    GetSkillData();
}

void LoginServer::GetSkillData() {
    if (!ServerManager::Instance) return;
    ServerManager::Instance->GetSkillInfo(ServerManager::Credentials(), Continue(this, &LoginServer::OnSkillReply));
}

void LoginServer::OnSkillReply(const std::string& text) {
    SkillFragmentS2C reply;
    if (!ServerReply::Parse(text, reply)) {
        ShowTips(kUnreachableText);
        return;
    }
    if (!ServerReply::IsSuccess(reply)) return;
    GameData::SkillFragData = std::move(reply.skill);
    GameData::FragmentData = std::move(reply.fragments);
    GetWorld()->LoadScene("MainScene");
}

std::string LoginServer::RefusalMessage(const std::string& code) {
    struct CodeText {
        std::string_view code;
        const char* text;
    };
    // Every code the game server can answer a login with: its own checks of
    // the login, its storage, and the checks of the request itself.
    static const CodeText kTexts[] = {
        {"bad_version", kOldVersionText},
        {"bad_channel", kBadChannelText},
        {"bad_platform", kBadPlatformText},
        {"missing_account", kBadDeviceText},
        {"bad_account", kBadDeviceText},
        {"bad_device", kBadDeviceText},
        {"storage_unavailable", kBusyText},
        {"internal_error", kBusyText},
        {"banned", kBannedText},
        {"bad_parameters", kBadRequestText},
        {"bad_request", kBadRequestText},
        {"bad_target", kBadRequestText},
        {"bad_query", kBadRequestText},
        {"duplicate_parameter", kBadRequestText},
        {"too_many_parameters", kBadRequestText},
        {"target_too_long", kBadRequestText},
        {"request_too_large", kBadRequestText},
        {"body_not_allowed", kBadRequestText},
        {"method_not_allowed", kBadRequestText},
        {"unknown_endpoint", kBadRequestText},
    };
    for (const CodeText& t : kTexts)
        if (t.code == code) return t.text;
    const bool machineCode = std::all_of(code.begin(), code.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    });
    if (machineCode) {
        if (!code.empty()) engine::Log("LoginServer: refused with \"" + code + "\"");
        return kRefusedText;
    }
    return code;
}

void LoginServer::ShowTips(const std::string& text) {
    // The answer is in: the message takes the waiting line's place.
    if (engine::GameObject* connecting = Connecting.Get()) connecting->SetActive(false);
    engine::Text* tips = Tips.Get();
    if (!tips) {
        engine::Log("LoginServer: " + text);
        return;
    }
    tips->gameObject().SetActive(true);
    tips->text = text;
}

std::string LoginServer::GetMacAddress() { return GetMacAddress(NetworkInterfaces::List()); }

std::string LoginServer::GetMacAddress(const std::vector<NetworkInterface>& interfaces) {
    std::string text;
    for (const NetworkInterface& nic : interfaces) {
        text = NetworkInterfaces::PhysicalAddressText(nic);
        if (nic.description == "en0") break;
        if (!text.empty()) break;
    }
    return text;
}
