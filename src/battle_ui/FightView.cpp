// The panel's lifecycle, the battle clock and both ends of a battle.
// The level-up choice is in FightViewLevelUp.cpp, the props in FightViewProps.cpp.
#include "battle_ui/FightView.h"

#include <utility>

#include "battle/PlayerController.h"
#include "data/EventManager.h"
#include "data/GameData.h"
#include "data/MusicController.h"
#include "data/Util.h"
#include "engine/Fields.h"
#include "engine/Image.h"
#include "engine/Registry.h"
#include "engine/Text.h"
#include "engine/Time.h"
#include "engine/World.h"
#include "net/AccountSync.h"
#include "net/PassLvRet.h"
#include "net/ServerManager.h"
#include "net/ServerReply.h"

BW_COMPONENT(FightView);

void FightView::Fields(engine::FieldVisitor& v) {
    v("JyJinDu", JyJinDu);
    v("Lv", Lv);
    v("SelectView", SelectView);
    v("AllSkillItem", AllSkillItem);
    v("PropView", PropView);
    v("PropName", PropName);
    v("PropDescript", PropDescript);
    v("PropIcon", PropIcon);
    v("PropLayout", PropLayout);
    v("PropItem", PropItem);
    v("SucessView", SucessView);
    v("FailView", FailView);
    v("SkillLayout", SkillLayout);
    v("SkillItem", SkillItem);
    v("FrameView", FrameView);
    v("Player", Player);
    v("BeiBaoView", BeiBaoView);
    v("BeiBaoItem", BeiBaoItem);
    v("BeiBaoLayout", BeiBaoLayout);
    v("BeiBaoFrameView", BeiBaoFrameView);
    v("Times", Times);
    v("curtimesecond", curtimesecond);
    v("PropKind", PropKind);
    v("PropCount", PropCount);
    v("BeiBaoCount", BeiBaoCount);
    v("BeiBaoEmpty", BeiBaoEmpty);
    v("WaitView", WaitView);
    v("SucessText", SucessText);
    v("FailText", FailText);
}

void FightView::SetPlayer(PlayerController* player) { Player = player; }

void FightView::OnEnable() {
    // The battle's music, while music is switched on.
    if (MusicController::instance) MusicController::instance->EnterScene();
    GameData::CurExpLv = 1;
    if (Lv) Lv->text = "Lv." + std::to_string(1);

    EventManager::Subscriber(EventType::AddExp, Handler(this, &FightView::AddExp));
    EventManager::Subscriber(EventType::AddProp, Handler(this, &FightView::GetProp));
    EventManager::Subscriber(EventType::AddCommonProp, Handler(this, &FightView::GetCommonProp));
    EventManager::Subscriber(EventType::GameSucess, Handler(this, &FightView::GameSucess));
    EventManager::Subscriber(EventType::GameFail, Handler(this, &FightView::GameFail));
    EventManager::Subscriber(EventType::AddSkill, Handler(this, &FightView::AddSkillCallBack));

    // Game seconds: the clock stands still through every pause. A panel
    // shown again keeps one clock, not two.
    CancelInvoke("ShowTime");
    InvokeRepeating("ShowTime", 0, 1, [this] { ShowTime(); });
}

void FightView::Start() { GameData::isFight = true; }

void FightView::OnDestroy() {
    EventManager::UnSubscriber(EventType::AddExp, Handler(this, &FightView::AddExp));
    EventManager::UnSubscriber(EventType::AddProp, Handler(this, &FightView::GetProp));
    EventManager::UnSubscriber(EventType::GameSucess, Handler(this, &FightView::GameSucess));
    EventManager::UnSubscriber(EventType::GameFail, Handler(this, &FightView::GameFail));
    EventManager::UnSubscriber(EventType::AddSkill, Handler(this, &FightView::AddSkillCallBack));
    EventManager::UnSubscriber(EventType::AddCommonProp, Handler(this, &FightView::GetCommonProp));
}

void FightView::ShowTime() {
    curtimesecond += 1;
    if (Times) Times->text = Util::FormatTime(curtimesecond);
}

void FightView::GameSucess() {
    // The battle is already paused. Clearing the highest unlocked chapter
    // unlocks the next one at once, before the server answers.
    HttpParams param = ServerManager::Credentials();
    param.Add("level", AccountSync::LevelAfterWin());

    if (!ServerManager::Instance) {
        // No server component (a battle started without logging in): nothing to report.
        ShowSucessView();
        return;
    }
    if (WaitView) WaitView->SetActive(true);
    engine::Handle<FightView> self(this);
    // The server component writes the reply to the log before this runs.
    ServerManager::Instance->PassLvReq(std::move(param), [self](const std::string& text) {
        PassLvRet reply;
        // The server's total replaces ours; a refused or unreadable reply changes nothing.
        if (ServerReply::ReadSuccess(text, reply)) AccountSync::ApplyPassLv(reply);
        if (self) self->ShowSucessView();
    });
}

void FightView::ShowSucessView() {
    if (WaitView) WaitView->SetActive(false);
    if (SucessText) {
        SucessText->text = "第" + std::to_string(GameData::TempChapterLv) + "章 通关\n" + SummaryText() + "\n灵石 " +
                           std::to_string(GameData::UserLoginData.role_data.LingShi);
    }
    if (SucessView) SucessView->SetActive(true);
}

void FightView::GameFail() {
    if (FailText) FailText->text = "坚持到 " + Util::FormatTime(curtimesecond) + "，修为 Lv." + std::to_string(GameData::CurExpLv);
    if (FailView) FailView->SetActive(true);
}

std::string FightView::SummaryText() const {
    return "用时 " + Util::FormatTime(curtimesecond) + "    修为 Lv." + std::to_string(GameData::CurExpLv);
}

void FightView::BtnSucessGet() {
    engine::Time::SetTimeScale(1);
    engine::LoadScene("MainScene");
}

void FightView::BtnFailGet() {
    engine::Time::SetTimeScale(1);
    engine::LoadScene("MainScene");
}

// Nothing is doubled here and no hit points come back: any reward is the server's.
void FightView::DoubleGet() { engine::Time::SetTimeScale(1); }
void FightView::BtnFuHuo() { engine::Time::SetTimeScale(1); }

namespace {
using Method = void (FightView::*)();
struct NamedHandler {
    std::string_view name;
    Method method;
};
constexpr NamedHandler kHandlers[] = {
    {"BtnAllGetSkillClick", &FightView::BtnAllGetSkillClick},
    {"BtnReFreshClick", &FightView::BtnReFreshClick},
    {"BtnZhuangBeiClick", &FightView::BtnZhuangBeiClick},
    {"BtnDiuQiClick", &FightView::BtnDiuQiClick},
    {"BeiBaoDianJi", &FightView::BeiBaoDianJi},
    {"BeiBaoClose", &FightView::BeiBaoClose},
    {"BeiBaoGuanBi", &FightView::BeiBaoGuanBi},
    {"BtnDianJiClick", &FightView::BtnDianJiClick},
    {"BtnSucessGet", &FightView::BtnSucessGet},
    {"DoubleGet", &FightView::DoubleGet},
    {"BtnFailGet", &FightView::BtnFailGet},
    {"BtnFuHuo", &FightView::BtnFuHuo},
};
}  // namespace

bool FightView::HasHandler(std::string_view name) {
    for (const auto& h : kHandlers)
        if (h.name == name) return true;
    return false;
}

bool FightView::RunHandler(std::string_view name) {
    for (const auto& h : kHandlers)
        if (h.name == name) {
            (this->*h.method)();
            return true;
        }
    return false;
}
