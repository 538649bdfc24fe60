/*
 * Works out what dealt each loss of hit points by comparing an enemy's Hp with the last value
 * seen. WatchNewEnemies attaches the meters, contacts are booked at once by tag, and LateUpdate
 * splits what remains between poison and thunder. All meters of a battle add into the one
 * DamageBook they were given, which must outlive them.
 */
#include "battle/DamageMeter.h"

#include <algorithm>

#include "battle/EnemyController.h"
#include "battle/SkillBase.h"
#include "engine/physics/Physics.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Registry.h"

BW_COMPONENT(DamageMeter);

namespace {
// The position in this table is the source number, so its order must match SourceOfTag and the two
// constants below.
constexpr std::string_view kSourceNames[DamageBook::kSources] = {"Dao",         "YuJianShu", "TianLeiYin", "TaiJiZhen",
                                                                 "FeiLaiYun",   "XuKongShi", "PoHunBiao",  "LieHuoQiu",
                                                                 "HanBingJian", "DuTanJue",  "QiGongZhang"};
constexpr int kThunder = 2;
constexpr int kPoison = 9;
}  // namespace

std::string_view DamageBook::SourceName(size_t source) {
    return source < kSources ? kSourceNames[source] : std::string_view("?");
}

int DamageBook::SourceOfTag(std::string_view tag) {
    if (tag == Tags::Dao) return kBlade;
    if (tag == Tags::YuJianShu) return 1;
    if (tag == Tags::TianLeiYin) return 2;
    if (tag == Tags::TaiJiZhen || tag == Tags::TaiJiZhenZiDan) return 3;
    if (tag == Tags::FeiLaiYun) return 4;
    if (tag == Tags::XuKongShi) return 5;
    if (tag == Tags::PoHunBiao || tag == Tags::CPoHunBiao) return 6;
    if (tag == Tags::LieHuoQiu) return 7;
    if (tag == Tags::HanBingJian) return 8;
    if (tag == Tags::DuTanJue) return 9;
    if (tag == Tags::QiGongZhang) return 10;
    return -1;
}

void DamageBook::Add(int source, int64_t amount) {
    if (source >= 0 && static_cast<size_t>(source) < kSources) damage[static_cast<size_t>(source)] += amount;
}

int64_t DamageBook::Total() const {
    int64_t sum = 0;
    for (int64_t d : damage) sum += d;
    return sum;
}

// Walks back from the end to the last metered enemy. With five entries and the last meter at index
// 2, first ends at 3 and only entries 3 and 4 are visited below. Empty handles do not stop the
// walk.
void WatchNewEnemies(const std::vector<engine::Handle<engine::GameObject>>& all, DamageBook& book) {
    size_t first = all.size();
    while (first > 0) {
        engine::GameObject* obj = all[first - 1].Get();
        if (obj && obj->GetComponent<DamageMeter>()) break;
        --first;
    }
    for (size_t i = first; i < all.size(); ++i) {
        engine::GameObject* obj = all[i].Get();
        if (!obj || obj->GetComponent<DamageMeter>()) continue;
        if (auto* enemy = obj->GetComponent<EnemyController>()) obj->AddComponent<DamageMeter>()->Watch(enemy, &book);
    }
}

// Takes the present values as the baseline, so nothing lost before this call is booked.
void DamageMeter::Watch(EnemyController* e, DamageBook* into) {
    enemy = e;
    book = into;
    lastHp_ = e->Hp;
    lastTicks_ = e->curzhongducount;
    lastPoisonLeft_ = e->ZhongDuCount - e->curzhongducount;
    lastDead_ = e->IsDie;
}

// Books the change since the last look and moves lastHp_ on at once, which keeps LateUpdate from
// counting the same loss again.
void DamageMeter::Book(int source) {
    EnemyController* e = enemy.Get();
    if (!e || !book) return;
    const int32_t lost = lastHp_ - e->Hp;
    lastHp_ = e->Hp;
    if (lost != 0) book->Add(source, lost);
}

void DamageMeter::OnTriggerEnter(engine::TriggerArea& other) {
    const int source = DamageBook::SourceOfTag(other.gameObject().Tag());
    // A contact that hurts nobody (the hero, a gem) leaves nothing to book.
    if (source >= 0) Book(source);
}

// Runs after the frame's contacts have been booked, so the loss still open here came from
// elsewhere. The tick count is held at 0 or more because the enemy sets its counter back to 0 when
// the poison runs out.
void DamageMeter::LateUpdate() {
    EnemyController* e = enemy.Get();
    if (!e || !book) return;
    int64_t lost = lastHp_ - e->Hp;
    if (lost > 0) {
        // Poison ticks move the counter; the tick that kills does not, so a
        // death with poison still running counts one more tick.
        int64_t ticks = std::max(0, e->curzhongducount - lastTicks_);
        if (e->IsDie && !lastDead_ && lastPoisonLeft_ > 0 && ticks == 0 && lost >= e->DuShangHai) ticks = 1;
        // Poison gets its ticks' damage, capped at the real loss, and thunder the rest: a loss of
        // 12 with one tick of 5 books 5 and 7.
        const int64_t poison = std::min<int64_t>(lost, ticks * std::max(0, e->DuShangHai));
        book->Add(kPoison, poison);
        book->Add(kThunder, lost - poison);
    }
    lastHp_ = e->Hp;
    lastTicks_ = e->curzhongducount;
    lastPoisonLeft_ = e->ZhongDuCount - e->curzhongducount;
    lastDead_ = e->IsDie;
}
