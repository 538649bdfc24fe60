#include "screens/ChapterView.h"

#include <algorithm>

#include "data/GameData.h"
#include "data/MusicController.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/scene/Fields.h"
#include "engine/scene/Registry.h"
#include "engine/scene/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Text.h"
#include "net/AccountSync.h"
#include "net/HttpParams.h"
#include "net/ServerManager.h"
#include "screens/Tips.h"

BW_COMPONENT(ChapterView);

namespace {

void SetText(engine::GameObject* card, const char* path, const std::string& text) {
    engine::GameObject* o = card->Find(path);
    engine::Text* t = o ? o->GetComponent<engine::Text>() : nullptr;
    if (t) t->text = text;
}

void SetShown(engine::GameObject* card, const char* path, bool shown) {
    if (engine::GameObject* o = card->Find(path)) o->SetActive(shown);
}

// The weapon whose level the attack bonus comes from: the last unlocked
// one (not necessarily the one in use), or the first when none is.
size_t BonusWeaponIndex() {
    size_t k = 0;
    for (size_t i = 0; i < GameData::WeaponInfoData.size(); ++i)
        if (GameData::WeaponInfoData[i].unlock) k = i;
    return k;
}

}  // namespace

void ChapterView::Fields(engine::FieldVisitor& v) {
    v("scroll", scroll);
    v("AllChapter", AllChapter);
    v("curChapterLv", curChapterLv);
    v("EneterView", EneterView);
    v("ReturnButton", ReturnButton);
    v("StartButton", StartButton);
}

void ChapterView::Awake() {
    if (engine::Button* back = ReturnButton.Get()) {
        back->Bind([this] { ReturnBtn(); });
    }
    if (engine::Button* start = StartButton.Get()) {
        start->Bind([this] { StartGame(); });
    }
}

void ChapterView::Start() { curChapterLv = GameData::UserLoginData.role_data.CurChapterLv; }

void ChapterView::OnEnable() {
    curChapterLv = GameData::UserLoginData.role_data.CurChapterLv;
    UpdateUI();
}

void ChapterView::UpdateUI() {
    const int32_t unlocked = GameData::UserLoginData.role_data.CurChapterLv;
    for (size_t a = 0; a < AllChapter.size(); ++a) {
        engine::GameObject* card = AllChapter[a].Get();
        if (!card) continue;
        const int chapter = static_cast<int>(a) + 1;
        SetShown(card, "Point", curChapterLv == chapter);
        if (a < GameData::AllChapter.size()) {
            const Chapter& row = *GameData::AllChapter[a];
            SetText(card, "Image/Tips1", row.tips1);
            SetText(card, "Image/Tips2", row.tips2);
            SetText(card, "Image/Tips3", row.tips3);
            SetText(card, "Image/Tips4", row.tips4);
            // The card's own face: the chapter's number over its name, and a lock until it opens.
            std::string title = row.tips1;
            if (size_t space = title.find(' '); space != std::string::npos) title[space] = '\n';
            SetText(card, "Title", title);
        }
        SetShown(card, "Lock", chapter > unlocked);
        if (engine::Button* button = card->GetComponent<engine::Button>()) {
            const int index = static_cast<int>(a);
            button->Bind([this, index] { SelectChapter(index); });
        }
    }
    // Back to the highest unlocked chapter, every time: its card in the
    // middle of the list where the list's ends allow.
    if (engine::ScrollView* s = scroll.Get()) {
        const float centred = CardScrollPosition(unlocked);
        s->SetHorizontalNormalizedPosition(centred >= 0 ? centred : ScrollPosition(unlocked));
    }
}

float ChapterView::CardScrollPosition(int32_t lv) const {
    engine::ScrollView* s = scroll.Get();
    engine::GameObject* content = s ? s->content.Get() : nullptr;
    if (!content || AllChapter.empty()) return -1;
    // A chapter past the last card shows the last card.
    const size_t a = static_cast<size_t>(std::clamp<int32_t>(lv, 1, static_cast<int32_t>(AllChapter.size())) - 1);
    engine::GameObject* card = AllChapter[a].Get();
    auto* window = s->gameObject().GetComponent<engine::RectTransform>();
    auto* area = content->GetComponent<engine::RectTransform>();
    auto* place = card ? card->GetComponent<engine::RectTransform>() : nullptr;
    if (!window || !area || !place || card->transform().Parent() != content) return -1;
    // The cards where the list puts them now: each pinned to the content's
    // left edge, its x the distance to its pivot.
    if (auto* group = content->GetComponent<engine::LayoutGroup>()) group->Arrange();
    const float width = place->Size().x;
    const float centre = place->anchoredPosition.x + (0.5f - place->pivot.x) * width;
    const float range = area->Size().x - window->Size().x;
    if (range <= 0) return 0;
    return std::clamp((centre - window->Size().x / 2) / range, 0.0f, 1.0f);
}

float ChapterView::ScrollPosition(int32_t lv) {
    const std::vector<float>& pos = GameData::ChapterPos;
    if (pos.empty()) return 0;
    const size_t i = lv < 0 ? 0 : std::min(static_cast<size_t>(lv), pos.size() - 1);
    return pos[i];
}

void ChapterView::SetAllTipsFalse(int index) {
    for (size_t a = 0; a < AllChapter.size(); ++a)
        if (static_cast<int>(a) != index && AllChapter[a]) SetShown(AllChapter[a].Get(), "Image", false);
}

void ChapterView::SelectChapter(int index) {
    if (MusicController::instance) MusicController::instance->PlayAudioSources(YinXiao::DianJi);
    SetAllTipsFalse(index);
    curChapterLv = index + 1;
    if (index >= 0 && static_cast<size_t>(index) < AllChapter.size() && AllChapter[index]) {
        if (engine::GameObject* detail = AllChapter[index]->Find("Image")) detail->SetActive(!detail->ActiveSelf());
    }
    UpdateUI();
}

void ChapterView::ReturnBtn() {
    if (MusicController::instance) MusicController::instance->PlayAudioSources(YinXiao::DianJi);
    if (EneterView) EneterView->SetActive(true);
    gameObject().SetActive(false);
}

void ChapterView::StartGame() {
    if (GameData::UserLoginData.role_data.CurChapterLv < curChapterLv) {
        engine::Log("请通过上面的关卡");
        Tips::Show(gameObject(), kLockedText);
        return;
    }
    std::string missing = MissingLevelData();
    if (!missing.empty()) {
        Tips::Show(gameObject(), missing);
        return;
    }
    if (waitingForTicket) return;  // one start at a time
    GameData::TempChapterLv = curChapterLv;
    // The battle's own seed, for a battle the server does not know of (no
    // server, an old server, or no answer): drawn from the game's random
    // source, so a game started with --seed plays the same battles.
    const uint64_t ownSeed = engine::Rng().Next();
    if (!ServerManager::Instance || GameData::UserLoginData.uid == 0) {
        StartBattle(ownSeed, "");
        return;
    }
    // The server picks the seed of a battle it can replay; while it answers
    // the start button waits.
    waitingForTicket = true;
    if (StartButton) StartButton->interactable = false;
    // The ticket names the battle by the level its win will report.
    HttpParams param = ServerManager::Credentials();
    const int32_t level = GameData::ReportedLevel();
    param.Add("level", level);
    engine::Handle<ChapterView> self(this);
    const int32_t chosen = curChapterLv;
    ServerManager::Instance->BattleTicket(std::move(param), [self, level, chosen, ownSeed](const std::string& text) {
        std::string ticket;
        uint64_t seed = 0;
        if (!AccountSync::ReadBattleTicket(text, level, ticket, seed)) {
            engine::Log("ChapterView: no battle ticket, the battle plays unverified");
            ticket.clear();
            seed = ownSeed;
        }
        if (!self) return;  // the chapter list is gone: no battle starts behind the player's back
        self->waitingForTicket = false;
        if (self->StartButton) self->StartButton->interactable = true;
        if (GameData::TempChapterLv != chosen) return;
        self->StartBattle(seed, ticket);
    });
}

void ChapterView::StartBattle(uint64_t seed, const std::string& ticket) {
    GameData::BattleSeed = seed;
    GameData::BattleTicket = ticket;
    InitLevelData();
    engine::Rng().Seed(seed);
    GetWorld()->LoadScene("Fight");
}

std::shared_ptr<CharUpgrade> ChapterView::GetCharUpDataByLv(int32_t id, int32_t lv) {
    const RecordList<CharUpgrade>* rows = GameData::CharUpgradeData.Find(id);
    if (!rows) return nullptr;
    for (const auto& r : *rows)
        if (r->level == lv) return r;
    return nullptr;
}

std::string ChapterView::MissingLevelData() {
    const int32_t lv = GameData::UserLoginData.role_data.CurChapterLv;
    if (lv < 1 || static_cast<size_t>(lv) > GameData::AllChapter.size()) {
        engine::Log("ChapterView: no chapter row for chapter " + std::to_string(lv));
        return "章节数据缺失，无法开始战斗";
    }
    const int32_t waves = GameData::AllChapter[static_cast<size_t>(lv - 1)]->wave;
    if (waves < 0 || static_cast<size_t>(waves) > GameData::WaveCountCopy.size()) {
        engine::Log("ChapterView: chapter " + std::to_string(lv) + " wants " + std::to_string(waves) +
                    " waves, the wave table has " + std::to_string(GameData::WaveCountCopy.size()));
        return "波次数据缺失，无法开始战斗";
    }
    for (size_t i = 0; i < GameData::CharUpgradeData.size(); ++i) {
        const int32_t id = GameData::CharUpgradeData.KeyAt(i);
        if (i >= GameData::LianTiAtributeLv.size() || !GetCharUpDataByLv(id, GameData::LianTiAtributeLv[i])) {
            engine::Log("ChapterView: no cultivation row for line " + std::to_string(id) + " at level " +
                        (i < GameData::LianTiAtributeLv.size() ? std::to_string(GameData::LianTiAtributeLv[i])
                                                               : std::string("(none)")));
            return "修炼数据缺失，无法开始战斗";
        }
    }
    const size_t k = BonusWeaponIndex();
    const bool haveWeapon = k < GameData::WeaponInfoData.size() && k < GameData::AllWeapon.size();
    const int32_t weaponLv = haveWeapon ? GameData::WeaponInfoData[k].lvl : 0;
    if (!haveWeapon || weaponLv < 1 || static_cast<size_t>(weaponLv) > GameData::AllWeapon.ValueAt(k).size()) {
        engine::Log("ChapterView: no weapon row at position " + std::to_string(k) + " for level " +
                    std::to_string(weaponLv));
        return "神兵数据缺失，无法开始战斗";
    }
    return "";
}

void ChapterView::InitLevelData() {
    RoleBaseData& role = GameData::UserLoginData.role_data;
    Player& hero = GameData::UserData;

    // 1. Skills: fresh clones of the skills as the table gave them.
    hero.HaveSkill.clear();
    for (const auto& s : GameData::HaveSkillCopy) hero.HaveSkill.push_back(s->Clone());

    // 2. Waves: as many as the highest unlocked chapter has (not the chosen one).
    GameData::WaveCount.clear();
    const size_t waves = static_cast<size_t>(GameData::AllChapter[static_cast<size_t>(role.CurChapterLv - 1)]->wave);
    for (size_t i = 0; i < waves && i < GameData::WaveCountCopy.size(); ++i)
        GameData::WaveCount.push_back(GameData::WaveCountCopy[i]->Clone());

    // 3. The battle level.
    GameData::CurExpLv = 1;

    // 4. No props held.
    GameData::HaveProp.clear();

    // 5. Upgrade rows: every skill's full list again, no super prop dropped yet.
    for (auto& [skillid, steps] : GameData::SkillExpLv) steps.clear();
    for (auto& [skillid, dropped] : GameData::isHaveSprop) dropped = false;
    for (size_t i = 0; i < GameData::SkillExpLvCopy.size(); ++i) {
        RecordList<SkillUp>& steps = i < GameData::SkillExpLv.size()
                                         ? GameData::SkillExpLv.ValueAt(i)
                                         : GameData::SkillExpLv[GameData::SkillExpLvCopy.KeyAt(i)];
        for (const auto& step : GameData::SkillExpLvCopy.ValueAt(i)) steps.push_back(step->Clone());
    }

    // 6. The hero's base values (hit points and speed keep the login's).
    hero.Defened = role.BaseDefened;
    hero.Crt = role.BaseCrt;
    hero.Miss = role.BaseMiss;
    hero.CD = role.BaseCD;
    hero.Healthy = role.BaseHealthy;
    hero.HealLv = role.BaseHealLv;
    hero.ExpBuf = role.BaseExpBuf;
    hero.Exp = static_cast<float>(role.BaseExp);
    hero.Attack = role.BaseAttack;

    // 7. Cultivation: each line's row at its level adds its values to the
    // base. (Assigning them in turn would let the last line wipe the base
    // values and every other line, so gold spent on those lines would buy
    // nothing in battle.)
    for (size_t i = 0; i < GameData::CharUpgradeData.size(); ++i) {
        const int32_t id = GameData::CharUpgradeData.KeyAt(i);
        std::shared_ptr<CharUpgrade> r = GetCharUpDataByLv(id, GameData::LianTiAtributeLv[i]);
        hero.Defened += r->def;
        hero.Crt += r->crt;
        hero.Miss += r->miss;
        hero.CD += r->cd;
        hero.Healthy += r->heal;
        hero.HealLv += r->heallv;
        hero.ExpBuf += static_cast<float>(r->expup);
        hero.Exp += static_cast<float>(r->exp);
    }

    // 8. Experience per gem.
    GameData::EeachExp = 100;
    GameData::EeachExp = GameData::EeachExp + GameData::EeachExp * hero.ExpBuf / 100;

    // 9. The weapon the attack bonus comes from.
    const size_t k = BonusWeaponIndex();

    // 10. Every common prop can drop again.
    GameData::Commonprop.clear();
    for (const auto& p : GameData::CommonpropCopy) GameData::Commonprop.push_back(p->Clone());

    // 11. The weapon's attack at its level.
    const int32_t level = GameData::WeaponInfoData[k].lvl;
    hero.Attack += GameData::AllWeapon.ValueAt(k)[static_cast<size_t>(level - 1)]->attackbuf;

    // 12. The enemy modifiers as the account holds them: what the last
    // battle's props added to enemy attack and move speed ends with it.
    role.EnemyAttackSpeed = GameData::AccountEnemyAttackSpeed;
    role.EnemyMoveSpeed = GameData::AccountEnemyMoveSpeed;
}
