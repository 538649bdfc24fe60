#include "net/AccountSync.h"

#include <algorithm>

#include "data/GameData.h"
#include "net/ServerManager.h"
#include "net/ServerReply.h"

namespace AccountSync {

int32_t LevelAfterWin() {
    RoleBaseData& role = GameData::UserLoginData.role_data;
    if (GameData::TempChapterLv != role.CurChapterLv) return role.CurChapterLv;
    const int32_t level = role.CurChapterLv + 1;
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

int32_t UnreportedKills() { return std::max(0, GameData::KillEnemyCount - GameData::ServerKillEnemyCount); }

void ReportKills(std::function<void(bool ok)> done) {
    if (!ServerManager::Instance || GameData::UserLoginData.uid == 0) {
        if (done) done(false);
        return;
    }
    HttpParams param = ServerManager::Credentials();
    param.Add("kills", UnreportedKills());
    const int32_t killsAtSend = GameData::KillEnemyCount;
    ServerManager::Instance->GetChengJiu(std::move(param), [done = std::move(done), killsAtSend](const std::string& text) {
        ChengJiuS2C reply;
        const bool ok = ServerReply::ReadSuccess(text, reply);
        if (ok) ApplyChengJiu(reply, killsAtSend);
        if (done) done(ok);
    });
}

}  // namespace AccountSync
