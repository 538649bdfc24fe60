#include "net/LoginServer.h"

#include <algorithm>

#include "data/GameData.h"
#include "engine/Button.h"
#include "engine/Fields.h"
#include "engine/Log.h"
#include "engine/Registry.h"
#include "engine/Text.h"
#include "engine/World.h"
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
}

void LoginServer::Awake() {
    if (engine::Button* button = LoginBtn.Get()) {
        button->onClick.RemoveAll();
        button->onClick.Add([this] { LoginBtnClick(); });
    }
}

void LoginServer::Start() { LoginBtnClick(); }

void LoginServer::LoginBtnClick() {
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
#else
    // Every build but Android's is the desktop one.
    engine::Log("Editor");
    param.Add("platform", "PC");
    param.Add("account", GetMacAddress());
#endif
    param.Add("device", "");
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
        ShowTips(reply.code.empty() ? kRefusedText : reply.code);
        return;
    }
    CopyBaseValues(reply.role_data, GameData::UserData);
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
    engine::LoadScene("MainScene");
}

void LoginServer::ShowTips(const std::string& text) {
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
