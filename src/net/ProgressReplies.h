#pragma once
// The replies of the requests that keep the shop, the achievements and the
// rewarded adverts on the server.
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "data/FragmentsItem.h"

// The achievement state: the counters the achievements count, each type's
// current step, and the spirit stones (the reply to GetChengJiu and to
// ChengJiuReward).
struct ChengJiuS2C {
    std::string success;
    struct Counters {
        int32_t KillEnemyCount = 0;
        int32_t LianTiCount = 0;
        int32_t QiuDaoCount = 0;
        int32_t KanGuangGao = 0;
        int32_t ShenBingZhuHun = 0;
        int32_t ChaptersCleared = 0;
    };
    struct Step {
        int32_t type = 0;
        int32_t rank = 1;
    };
    Counters counters;
    std::vector<Step> steps;
    int32_t LingShi = 0;
};

// A chest bought: the fragments drawn, in order, and the account after it.
struct ShopChestS2C {
    std::string success;
    std::vector<int32_t> items;
    int32_t LingShi = 0;
    int32_t QiuDaoCount = 0;
    std::vector<FragmentsItem> fragments;
};

// A rewarded advert paid: the account's spirit stones, the spirit-stone
// adverts watched, every advert watched, and today's views of the placement.
struct AdvertRewardS2C {
    std::string success;
    bool repeated = false;
    int32_t LingShi = 0;
    int32_t GetDimondCount = 0;
    int32_t KanGuangGao = 0;
    int32_t today = 0;
    int32_t daily_cap = 0;
};

void from_json(const nlohmann::json& j, ChengJiuS2C& record);
void from_json(const nlohmann::json& j, ShopChestS2C& record);
void from_json(const nlohmann::json& j, AdvertRewardS2C& record);
