#pragma once
// What a player is told when the game server refuses a request or cannot be
// reached. A refusal is a reply whose "success" is not "success"; the game
// server names its reason in "code" ("not_enough_gold", "session_expired").
#include <string>
#include <string_view>

class ServerRefusal {
public:
    ServerRefusal() = delete;

    static constexpr const char* kUnreachable = "网络异常，请稍后再试";
    static constexpr const char* kSessionOver = "登录已失效，请重新进入游戏";
    static constexpr const char* kMaxLevel = "已达最高等级";
    static constexpr const char* kBusy = "服务器繁忙，请稍后再试";
    static constexpr const char* kWeaponLocked = "该神兵尚未解锁";

    // Whether the text is a reply whose "success" is the text "success".
    static bool Succeeded(std::string_view text);
    // The reply's "code"; "" when the text is no JSON object or has no text code.
    static std::string CodeOf(std::string_view text);
    // Whether the text is a JSON object at all (an empty or broken text is
    // what an unreachable server or a time-out looks like).
    static bool Readable(std::string_view text);

    // The message for a failed reply: the network message for an unreadable
    // text, a message of the code's own for the codes every request can meet
    // (session, busy server, maximum level, locked weapon, too little
    // currency), and `fallback` for any other refusal.
    static std::string MessageFor(std::string_view text, const std::string& fallback);
};
