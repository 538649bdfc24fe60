/*
 * Writes battle results as JSON, one line for each result or summary. The text is put together by
 * hand, so the order of the keys and the number of decimals are set here; the JSON library just
 * quotes and escapes strings. SummaryJson adds up the fields of the results, not their lines, and
 * marks its own line with "summary":true.
 */
#include "sim/BattleResult.h"

#include <cstdio>

#include <nlohmann/json.hpp>

namespace {
std::string Fixed(double v, int decimals) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return buf;
}
// dump() adds the quotes itself, so callers put none around the result; it throws on text that is
// not valid UTF-8.
std::string Text(const std::string& s) { return nlohmann::json(s).dump(); }
}  // namespace

std::string HashText(uint64_t hash) {
    // 16 digits and the closing zero; a hash of 255 gives 00000000000000ff.
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(hash));
    return buf;
}

std::string BattleResult::ToJson() const {
    std::string out = "{\"chapter\":" + std::to_string(chapter) + ",\"seed\":" + std::to_string(seed) +
                      ",\"player\":" + Text(player) + ",\"result\":" + Text(won ? "win" : "loss") +
                      ",\"ended\":" + Text(ended) + ",\"seconds\":" + Fixed(seconds, 2) +
                      ",\"kills\":" + std::to_string(kills) + ",\"level\":" + std::to_string(level) +
                      ",\"enemies_seen\":" + std::to_string(enemiesSeen) + ",\"lowest_hp\":" + Fixed(lowestHp, 3) +
                      ",\"skills\":[";
    for (size_t i = 0; i < skills.size(); ++i) {
        const SkillState& s = skills[i];
        out += (i ? "," : "") + std::string("{\"id\":") + std::to_string(s.id) + ",\"name\":" + Text(s.name) +
               ",\"lv\":" + std::to_string(s.lv) + ",\"super\":" + (s.super ? "true" : "false") + "}";
    }
    out += "],\"damage\":{";
    bool first = true;
    for (size_t k = 0; k < DamageBook::kSources; ++k) {
        // Sources without damage are left out, so the comma depends on `first` and not on the
        // index: with source 0 empty, source 1 still opens the list without a comma.
        if (damage.damage[k] == 0) continue;
        out +=
            (first ? "" : ",") + Text(std::string(DamageBook::SourceName(k))) + ":" + std::to_string(damage.damage[k]);
        first = false;
    }
    out += "},\"frames\":" + std::to_string(frames) + ",\"hash\":\"" + HashText(hash) +
           "\",\"wall_seconds\":" + Fixed(wallSeconds, 3) + "}";
    return out;
}

std::string SummaryJson(const std::vector<BattleResult>& results, double wallSeconds) {
    int wins = 0;
    double seconds = 0, winSeconds = 0, level = 0, kills = 0, gameSeconds = 0;
    for (const auto& r : results) {
        wins += r.won ? 1 : 0;
        seconds += r.seconds;
        if (r.won) winSeconds += r.seconds;
        level += r.level;
        kills += r.kills;
        gameSeconds += r.seconds;
    }
    // With no results the sums are 0, and dividing by 1 gives means of 0 instead of 0/0.
    const double n = results.empty() ? 1 : static_cast<double>(results.size());
    // Wins of 100 and 200 seconds and a loss of 60 give win_rate 0.667, mean_seconds 120.00 and
    // mean_win_seconds 150.00; chapter and player are those of the first result.
    std::string out = "{\"summary\":true,\"chapter\":" + std::to_string(results.empty() ? 0 : results.front().chapter) +
                      ",\"player\":" + Text(results.empty() ? "bot" : results.front().player) +
                      ",\"runs\":" + std::to_string(results.size()) + ",\"wins\":" + std::to_string(wins) +
                      ",\"win_rate\":" + Fixed(wins / n, 3) + ",\"mean_seconds\":" + Fixed(seconds / n, 2) +
                      ",\"mean_win_seconds\":" + Fixed(wins ? winSeconds / wins : 0, 2) +
                      ",\"mean_level\":" + Fixed(level / n, 2) + ",\"mean_kills\":" + Fixed(kills / n, 1) +
                      ",\"wall_seconds\":" + Fixed(wallSeconds, 3) +
                      ",\"speed\":" + Fixed(wallSeconds > 0 ? gameSeconds / wallSeconds : 0, 1) + "}";
    return out;
}
