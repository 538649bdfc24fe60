#pragma once
#include <string>
#include <vector>

#include "data/Player.h"
#include "data/RoleBaseData.h"
#include "engine/core/Handle.h"
#include "engine/scene/Component.h"
#include "net/NetworkInterface.h"

namespace engine {
class Button;
class Image;
class Text;
}  // namespace engine

// The login scene's controller. As soon as the scene runs it logs in with
// the device's identifier as the account name, then fetches the attribute
// levels, the weapons and the skills one after another, keeps every reply in
// GameData and opens "MainScene". A refused login shows the server's message
// on `Tips`; the login button starts the whole chain again.
class LoginServer : public engine::Component {
public:
    // Hidden until a login fails; then shows the server's message.
    engine::Handle<engine::Text> Tips;
    engine::Handle<engine::Text> Tips2;          // not used by the code
    engine::Handle<engine::GameObject> Account;  // the account input field, not used by the code
    // The login button; its click runs LoginBtnClick.
    engine::Handle<engine::Button> LoginBtn;
    // "登录中…" with its ring: shown while a request of the login has waited
    // on the server for more than kShowWaitAfter seconds.
    engine::Handle<engine::GameObject> Connecting;
    engine::Handle<engine::Image> ConnectingRing;
    static constexpr double kShowWaitAfter = 0.3;

    // Shown when a reply cannot be read at all, which is what an unreachable
    // server, a time-out or a broken reply looks like.
    static constexpr const char* kUnreachableText = "无法连接服务器，请点击登录重试";
    // Shown when the server refuses the login without saying why.
    static constexpr const char* kRefusedText = "登录失败，请重试";
    // The player's words for each reason our game server gives for refusing
    // a login (its "code").
    static constexpr const char* kOldVersionText = "游戏版本过旧，请更新到最新版本";
    static constexpr const char* kBadChannelText = "当前渠道无法登录，请使用官方版本";
    static constexpr const char* kBadPlatformText = "当前平台暂不支持登录";
    static constexpr const char* kBadDeviceText = "无法识别本设备，请重试";
    static constexpr const char* kBadRequestText = "登录请求有误，请更新游戏后重试";
    static constexpr const char* kBusyText = "服务器繁忙，请稍后再试";
    static constexpr const char* kBannedText = "该账号已被封禁，如有疑问请联系客服";

    void Awake() override;
    void Start() override;
    void Update() override;
    void Fields(engine::FieldVisitor& v) override;

    // Sends the login request: the login button's handler, also run at start.
    void LoginBtnClick();
    void RequestLianTiData();
    void RequestWeaponData();
    void GetSkillData();

    // The account name on the desktop: the machine's hardware address.
    static std::string GetMacAddress();
    // The same choice over a given list: the address of the first interface
    // described "en0" or the first non-empty address, whichever comes first.
    static std::string GetMacAddress(const std::vector<NetworkInterface>& interfaces);

    // What `Tips` shows for a refused login with this code: the player's
    // message for a code of the game server's; a code in words of its own
    // (not a machine code of ASCII letters, digits and '_') as it stands; a
    // machine code no one knows, or none, as kRefusedText.
    static std::string RefusalMessage(const std::string& code);

    // The hero's values from the account's base values, as a login stores them.
    static void CopyBaseValues(const RoleBaseData& role, Player& hero);

    // The reply handlers, each the continuation of one request.
    void OnLoginReply(const std::string& text);
    void OnLianTiReply(const std::string& text);
    void OnWeaponReply(const std::string& text);
    void OnSkillReply(const std::string& text);

private:
    void ShowTips(const std::string& text);
    double waitingSince_ = -1;  // unscaled time the requests in flight began, -1 when none
};
