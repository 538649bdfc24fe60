#pragma once
// What the client holds of the account follows the server's replies: the
// functions here apply a reply to GameData, so every screen shows what the
// server holds, and send the reports the server counts from (the kills of
// the battles).
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "net/HttpParams.h"
#include "net/PassLvRet.h"
#include "net/ProgressReplies.h"

namespace AccountSync {

// The "level" a won chapter reports: the next chapter when the highest
// unlocked one was won, else the highest unlocked one. Clearing the highest
// chapter opens the next one at once, before the reply, but never past the
// chapter table: the last chapter stays the current one and stays playable.
int32_t LevelAfterWin();

// A level-passed reply that counted: the spirit stones, and when the reply
// carries them the gold, souls, chapter and fragment stock, all as the
// server holds them.
void ApplyPassLv(const PassLvRet& reply);

// The achievement state: the counters, each type's step, the spirit stones.
// Kills made since `killsAtSend` (KillEnemyCount when the request left) stay
// on top of the server's count.
void ApplyChengJiu(const ChengJiuS2C& reply, int32_t killsAtSend);
void ApplyShopChest(const ShopChestS2C& reply);
void ApplyAdvertReward(const AdvertRewardS2C& reply);

// A battle ticket reply: true, with the ticket and the battle's seed, when it
// is a success for `level` (GameData::ReportedLevel) with a well-formed
// ticket and seed.
bool ReadBattleTicket(std::string_view text, int32_t level, std::string& ticket, uint64_t& seed);

// Kills made in battles and not yet counted by the server.
int32_t UnreportedKills();

// Sends the unreported kills (0 just reads) and applies the reply; `done`
// hears whether the server answered with the state. Without a server
// component it calls `done(false)` at once.
void ReportKills(std::function<void(bool ok)> done = nullptr);

}  // namespace AccountSync
