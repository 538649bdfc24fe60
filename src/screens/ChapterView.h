#pragma once
// The chapter list of "MainScene": one card per chapter in a horizontal
// scroll, a marker on the chosen chapter, a detail box per card with the
// chapter's four tips, the way back and the start button. Starting a
// chapter is where every battle begins: InitLevelData rebuilds the battle's
// working state from the pristine copies made at load and works out the
// hero's values from the account, its cultivation and its weapon; then the
// scene "Fight" opens.
#include <memory>
#include <string>
#include <vector>

#include "data/CharUpgrade.h"
#include "engine/core/Handle.h"
#include "engine/scene/Component.h"

namespace engine {
class Button;
class GameObject;
class ScrollView;
}  // namespace engine

class ChapterView : public engine::Component {
public:
    // Shown when a chapter that is still locked is started.
    static constexpr const char* kLockedText = "请通过前面的关卡";

    engine::Handle<engine::ScrollView> scroll;                   // holds the chapter cards
    std::vector<engine::Handle<engine::GameObject>> AllChapter;  // card a is chapter a + 1
    int32_t curChapterLv = 1;                                    // the chosen chapter, from 1
    engine::Handle<engine::GameObject> EneterView;               // the main screen
    engine::Handle<engine::Button> ReturnButton;                 // back to the main screen
    engine::Handle<engine::Button> StartButton;                  // starts the chosen chapter
    bool waitingForTicket = false;                               // the battle's ticket is asked for

    void Fields(engine::FieldVisitor& v) override;
    void Awake() override;
    void Start() override;
    void OnEnable() override;

    void UpdateUI();
    // Hides the detail box of every card but `index`.
    void SetAllTipsFalse(int index);
    // The card's select action.
    void SelectChapter(int index);
    void ReturnBtn();
    void StartGame();
    // The battle itself, once its seed is known: the chapter start, the
    // random source seeded, and the scene "Fight" (the replay of a record
    // does the same in the same order, src/sim/BattleSession.cpp).
    void StartBattle(uint64_t seed, const std::string& ticket);

    // The chapter start: the battle's working state from the pristine copies
    // and the hero's values, in the game's fixed order. Expects what
    // MissingLevelData checks.
    static void InitLevelData();
    // What the chapter start needs and the account or the tables lack, as
    // the message for the player; "" when everything is there. Checked
    // before anything changes, so a battle never opens half reset.
    static std::string MissingLevelData();
    // The first row of cultivation line `id` at level `lv`, or nothing.
    static std::shared_ptr<CharUpgrade> GetCharUpDataByLv(int32_t id, int32_t lv);
    // The list's scroll position that puts chapter `lv`'s card in the middle
    // of the list, or as near as the list's ends allow (a chapter past the
    // last card: the last card); -1 when the cards cannot be measured.
    float CardScrollPosition(int32_t lv) const;
    // The fixed scroll positions of ChapterPos, for a list whose cards cannot
    // be measured; a chapter past the end of ChapterPos takes its last entry.
    static float ScrollPosition(int32_t curChapterLv);
};
