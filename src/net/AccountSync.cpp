/*
 * Keeps the account data in GameData in step with the server. The Apply functions overwrite local
 * values with those of a reply; the kill count is special, because it can grow while a request is
 * under way. ReportKills therefore notes the count when it sends and hands it to ApplyChengJiu
 * with the reply. ReadBattleTicket changes no shared data and only checks and unpacks a reply.
 */
#include "net/AccountSync.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include <nlohmann/json.hpp>

#include "data/GameData.h"
#include "net/ServerManager.h"
#include "net/ServerReply.h"

namespace AccountSync {

// Returns the level to report, read before the role changes. Progress moves only if the chapter
// played is the current one, and stays put at the last chapter; an empty chapter table sets no
// limit.
int32_t LevelAfterWin() {
    RoleBaseData& role = GameData::UserLoginData.role_data;
    const int32_t level = GameData::ReportedLevel();
    if (GameData::TempChapterLv != role.CurChapterLv) return level;
    const int32_t last = static_cast<int32_t>(GameData::AllChapter.size());
    if (last == 0 || role.CurChapterLv < last) role.CurChapterLv = level;
    return level;
}

void ApplyPassLv(const PassLvRet& reply) {
    RoleBaseData& role = GameData::UserLoginData.role_data;
    role.LingShi = reply.lingshi;
    if (reply.has_totals) {
        role.Gold = reply.Gold;
        role.LingHun = reply.LingHun;
    }
    const int32_t last = static_cast<int32_t>(GameData::AllChapter.size());
    // A level of 0 or less leaves progress alone. Others are capped at the chapter count, if
    // known: 12 with 10 chapters stores 10.
    if (reply.CurChapterLv > 0) role.CurChapterLv = last > 0 ? std::min(reply.CurChapterLv, last) : reply.CurChapterLv;
    if (reply.has_fragments) {
        GameData::FragmentData = reply.fragments;
    } else if (reply.granted.fragments > 0) {
        // An older reply: the grant went to every fragment stack the account holds.
        for (auto& f : GameData::FragmentData) f.num += reply.granted.fragments;
    }
}

void ApplyChengJiu(const ChengJiuS2C& reply, int32_t killsAtSend) {
    const ChengJiuS2C::Counters& c = reply.counters;
    // Kills made since sending are added back: 100 at send, 107 now and a reply of 100 give 107,
    // with 7 left to report. The floor of 0 covers a local count that has dropped meanwhile.
    const int32_t since = std::max(0, GameData::KillEnemyCount - killsAtSend);
    GameData::ServerKillEnemyCount = c.KillEnemyCount;
    GameData::KillEnemyCount = c.KillEnemyCount + since;
    GameData::LianTiCount = c.LianTiCount;
    GameData::QiuDaoCount = c.QiuDaoCount;
    GameData::KanGuangGao = c.KanGuangGao;
    GameData::ShenBingZhuHun = c.ShenBingZhuHun;
    GameData::ChaptersCleared = c.ChaptersCleared;
    for (const auto& step : reply.steps)
        if (GameData::ChengJiuData.Find(step.type)) GameData::ChengJiuData[step.type] = step.rank;
    GameData::UserLoginData.role_data.LingShi = reply.LingShi;
}

void ApplyShopChest(const ShopChestS2C& reply) {
    GameData::UserLoginData.role_data.LingShi = reply.LingShi;
    GameData::QiuDaoCount = reply.QiuDaoCount;
    GameData::FragmentData = reply.fragments;
}

void ApplyAdvertReward(const AdvertRewardS2C& reply) {
    RoleBaseData& role = GameData::UserLoginData.role_data;
    role.LingShi = reply.LingShi;
    role.GetDimondCount = reply.GetDimondCount;
    GameData::KanGuangGao = reply.KanGuangGao;
}

// ticket and seed are written only after every check has passed; on false they keep their old
// values.
bool ReadBattleTicket(std::string_view text, int32_t level, std::string& ticket, uint64_t& seed) {
    // With exceptions off, malformed text gives a discarded value, which is no object and so
    // returns false.
    nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    if (!j.is_object()) return false;
    auto text_of = [&](const char* key) -> std::string {
        auto it = j.find(key);
        return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
    };
    if (text_of("success") != "success") return false;
    auto lv = j.find("level");
    // Compared in 64 bits, so a huge number cannot wrap into a match: 4294967299 cut to 32 bits
    // would be 3.
    if (lv == j.end() || !lv->is_number_integer() || lv->get<int64_t>() != level) return false;
    const std::string t = text_of("ticket"), s = text_of("seed");
    if (t.empty() || t.size() > 64) return false;
    for (char c : t)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-') return false;
    uint64_t v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // The whole string must be used up: "12x" stops at the x and is refused, and a number too
    // large for 64 bits sets ec.
    if (s.empty() || ec != std::errc() || end != s.data() + s.size()) return false;
    ticket = t;
    seed = v;
    return true;
}

// Zero when the server's count is ahead of the local one.
int32_t UnreportedKills() { return std::max(0, GameData::KillEnemyCount - GameData::ServerKillEnemyCount); }

// Without a server or a logged-in uid, done gets false before this returns; otherwise it is called
// when the reply text arrives. It may be empty.
void ReportKills(std::function<void(bool ok)> done) {
    if (!ServerManager::Instance || GameData::UserLoginData.uid == 0) {
        if (done) done(false);
        return;
    }
    HttpParams param = ServerManager::Credentials();
    param.Add("kills", UnreportedKills());
    const int32_t killsAtSend = GameData::KillEnemyCount;
    ServerManager::Instance->GetChengJiu(std::move(param),
                                         [done = std::move(done), killsAtSend](const std::string& text) {
                                             ChengJiuS2C reply;
                                             const bool ok = ServerReply::ReadSuccess(text, reply);
                                             // A failed reply leaves the counters alone, so the
                                             // same kills are counted again in the next report.
                                             if (ok) ApplyChengJiu(reply, killsAtSend);
                                             if (done) done(ok);
                                         });
}

}  // namespace AccountSync
