// The panel's lifecycle, the battle clock and both ends of a battle.
// The level-up choice is in FightViewLevelUp.cpp, the props in FightViewProps.cpp.
#include "battle_ui/FightView.h"

#include <algorithm>
#include <utility>

#include "battle/BattleInput.h"
#include "battle/GameMainController.h"
#include "battle/PlayerController.h"
#include "battle/VirtualController.h"
#include "data/EventManager.h"
#include "data/GameData.h"
#include "data/LoadResources.h"
#include "data/MusicController.h"
#include "data/Setting.h"  // the pause panel's sound switches
#include "data/Util.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/scene/Fields.h"
#include "engine/scene/Registry.h"
#include "engine/scene/Time.h"
#include "engine/scene/World.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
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
    v("PauseView", PauseView);
    v("HpFill", HpFill);
    v("HpText", HpText);
    v("MoveHint", MoveHint);
    v("DamageRow", DamageRow);
    v("RewardRow", RewardRow);
}

void FightView::SetPlayer(PlayerController* player) { Player = player; }

void FightView::Awake() {
    // Every press of this panel's buttons, the pause key and the joystick's
    // direction enter the battle through one step at the frame's start,
    // where the battle's record is written.
    BattleInput* input = gameObject().GetComponent<BattleInput>();
    if (!input) input = gameObject().AddComponent<BattleInput>();
    engine::Handle<FightView> self(this);
    input->onPauseKey = [self] {
        if (self) self->TogglePause();
    };
}

void FightView::TogglePause() {
    if (PauseView && PauseView->ActiveSelf()) BtnResumeClick();
    else BtnPauseClick();
}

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
    EventManager::Subscriber(EventType::EnmeyDie, Handler(this, &FightView::OnEnemyDie));

    // Moving is the one thing a new player must find out alone.
    if (MoveHint) MoveHint->SetActive(GameData::UserLoginData.role_data.CurChapterLv <= 1);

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
    EventManager::UnSubscriber(EventType::EnmeyDie, Handler(this, &FightView::OnEnemyDie));
}

void FightView::OnEnemyDie() { kills_ += 1; }

void FightView::Update() {
    const engine::Input& input = GetWorld()->input();
    if (input.GetKeyDown("escape") || input.GetKeyDown("p") || input.GetKeyDown("pad start")) {
        if (auto* seam = gameObject().GetComponent<BattleInput>()) seam->ChoosePauseKey();
        else TogglePause();
    }
    ShowHud();
    // The first step ends the hint; so do a few seconds of standing still.
    if (MoveHint && MoveHint->ActiveSelf()) {
        PlayerController* hero = Player.Get();
        const VirtualController* pad = hero ? hero->playcontroller.Get() : nullptr;
        const bool moved = pad && (pad->Directon.x != 0 || pad->Directon.y != 0);
        if (moved || curtimesecond > 8) MoveHint->SetActive(false);
    }
    if (pass_ == PassState::Retrying && time().UnscaledTime() >= retryAt_) SendPass();
}

void FightView::LateUpdate() {
    if (!meterDamage) return;
    if (!director_) {
        for (engine::GameObject* root : GetWorld()->Roots())
            if (auto* d = root->GetComponent<GameMainController>()) director_ = d;
        if (!director_) return;
    }
    WatchNewEnemies(director_->AllEnemy, damage_);
}

void FightView::ShowHud() {
    PlayerController* hero = Player.Get();
    if (!hero) return;
    const int32_t hp = std::max(0, hero->Hp());
    if (hp == hpShown_ && hero->HP == hpMaxShown_) return;
    hpShown_ = hp;
    hpMaxShown_ = hero->HP;
    if (HpFill) HpFill->fillAmount = hero->HP > 0 ? std::clamp(static_cast<float>(hp) / hero->HP, 0.0f, 1.0f) : 0;
    if (HpText) HpText->text = std::to_string(hp) + "/" + std::to_string(hero->HP);
}

bool FightView::PausingPanelOpen() const {
    for (const auto* panel : {&SelectView, &PropView, &BeiBaoView, &PauseView, &WaitView, &SucessView, &FailView})
        if (*panel && (*panel)->ActiveSelf()) return true;
    return false;
}

void FightView::Resume() {
    if (!PausingPanelOpen()) time().SetTimeScale(1);
}

void FightView::BtnPauseClick() {
    // Another panel already holds the battle; the pause panel does not cover it.
    if (!PauseView || PausingPanelOpen()) return;
    time().SetTimeScale(0);
    PauseView->SetActive(true);
}

void FightView::BtnResumeClick() {
    if (PauseView) PauseView->SetActive(false);
    Resume();
}

void FightView::BtnQuitClick() {
    // A loss: no report goes to the server, so nothing is granted; the main
    // scene opens on the chapter list (isFight stays set).
    engine::Log("退出战斗，记为失败");
    if (PauseView) PauseView->SetActive(false);
    time().SetTimeScale(1);
    GetWorld()->LoadScene("MainScene");
}

void FightView::ShowTime() {
    curtimesecond += 1;
    if (Times) Times->text = Util::FormatTime(curtimesecond);
}

void FightView::GameSucess() {
    if (auto* seam = gameObject().GetComponent<BattleInput>()) seam->BattleWon();
    // The battle is already paused. Clearing the highest unlocked chapter
    // unlocks the next one at once, before the server answers.
    if (PlayerController* hero = Player.Get()) hpAtEnd_ = hero->Hp();
    lingShiBefore_ = GameData::UserLoginData.role_data.LingShi;
    HttpParams param = ServerManager::Credentials();
    const int32_t levelAfter = AccountSync::LevelAfterWin();
    // A battle with the server's ticket is reported with its record, which
    // the server replays before it grants.
    // Without a ticket the plain report goes, as it always did.
    passRecord_.clear();
    param.Add("level", levelAfter);
    if (!GameData::BattleTicket.empty() && !GameData::LastBattleRecord.empty()) {
        passRecord_ = GameData::LastBattleRecord;
        param.Add("ticket", GameData::BattleTicket);
    }

    if (!ServerManager::Instance) {
        // No server component (a battle started without logging in): nothing to report.
        pass_ = PassState::Offline;
        ShowSucessView();
        return;
    }
    if (WaitView) WaitView->SetActive(true);
    engine::Handle<FightView> self(this);
    // The server component writes the reply to the log before this runs.
    // A report the server did not take is sent again (SendPass).
    passParam_ = param;
    const bool verified = !passRecord_.empty();
    passCallback_ = [self, verified](const std::string& text) {
        PassLvRet reply;
        // The server's total replaces ours; a refused or unreadable reply changes nothing.
        const bool taken = ServerReply::ReadSuccess(text, reply);
        if (taken) AccountSync::ApplyPassLv(reply);
        // The server counted the replayed battle's kills with the pass: they
        // are not reported again with the achievements. (Counted now: the
        // winning kill reaches the panel after the win does.)
        if (taken && verified && self) GameData::ServerKillEnemyCount += self->Kills();
        if (self) self->PassAnswered(text, taken, reply);
    };
    pass_ = PassState::Waiting;
    RequestPass();
}

void FightView::RequestPass() {
    if (!passRecord_.empty()) ServerManager::Instance->PassLvRecordReq(passParam_, passRecord_, passCallback_);
    else ServerManager::Instance->PassLvReq(passParam_, passCallback_);
}

void FightView::SendPass() {
    if (!ServerManager::Instance || !passCallback_) return;
    retries_ += 1;
    pass_ = PassState::Waiting;
    engine::Log("通关上报重试 " + std::to_string(retries_));
    RequestPass();
}

void FightView::PassAnswered(const std::string& text, bool taken, const PassLvRet& reply) {
    if (taken) {
        pass_ = PassState::Taken;
        passReply_ = reply;
    } else {
        // A readable refusal is final; silence or a garbled reply may be the
        // network, so the report goes again a little later.
        PassLvRet refusal;
        pass_ = ServerReply::Parse(text, refusal) ? PassState::Refused : PassState::Retrying;
        retryAt_ = time().UnscaledTime() + kPassRetrySeconds;
    }
    ShowSucessView();
}

void FightView::ShowSucessView() {
    if (WaitView) WaitView->SetActive(false);
    if (SucessText) SucessText->text = SummaryText();
    FillResults(SucessView.Get());
    // The three stars, each with what it stands for.
    const std::array<bool, 3> stars = Stars();
    for (size_t k = 0; k < stars.size(); ++k) {
        engine::GameObject* star = SucessView ? SucessView->Find("Panel/Stars/Star" + std::to_string(k)) : nullptr;
        if (auto* img = star ? star->GetComponent<engine::Image>() : nullptr)
            img->sprite = LoadResources::LoadSprite(*GetWorld(), stars[k] ? "sprites/ui/star_on" : "sprites/ui/star_off");
    }
    FillRewards();
    if (SucessView) SucessView->SetActive(true);
}

std::array<bool, 3> FightView::Stars() const {
    const PlayerController* hero = Player.Get();
    const bool healthy = hero && hero->HP > 0 && hpAtEnd_ * 2 >= hero->HP;
    return {true, healthy, !revived_};
}

void FightView::GameFail() {
    if (FailText) FailText->text = SummaryText();
    FillResults(FailView.Get());
    // A revive is offered once a battle.
    if (FailView) {
        if (engine::GameObject* b = FailView->Find("Panel/BtnFuHuo")) b->SetActive(!revived_);
        if (engine::GameObject* t = FailView->Find("Panel/Revived")) t->SetActive(revived_);
    }
    if (FailView) FailView->SetActive(true);
}

std::string FightView::SummaryText() const { return "第" + std::to_string(GameData::TempChapterLv) + "章"; }

void FightView::BtnSucessGet() {
    time().SetTimeScale(1);
    GetWorld()->LoadScene("MainScene");
}

void FightView::BtnFailGet() {
    time().SetTimeScale(1);
    GetWorld()->LoadScene("MainScene");
}

// Nothing is doubled here: any reward is the server's.
void FightView::DoubleGet() { time().SetTimeScale(1); }

void FightView::BtnFuHuo() {
    if (revived_) return;
    revived_ = true;
    if (PlayerController* hero = Player.Get()) hero->Revive();
    hpShown_ = -1;
    if (FailView) FailView->SetActive(false);
    Resume();
}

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
    {"BtnPauseClick", &FightView::BtnPauseClick},
    {"BtnResumeClick", &FightView::BtnResumeClick},
    {"BtnQuitClick", &FightView::BtnQuitClick},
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
