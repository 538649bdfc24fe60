/*
 * Runs one rewarded advert as a state machine stepped by Update: Loading, Playing, then the
 * payment, then Rewarded or Refused, then Closed. Begin stores the request and callback and starts
 * the clock; elapsed_ counts the seconds of the current phase and drives the timed steps. With a
 * server and a login, Verifying lasts until the reply picks the outcome; otherwise Finished grants
 * the reward directly. Report hands out the callback at most once, so the several paths that end
 * an advert can each call it.
 */
#include "screens/AdvertOverlay.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>

#include "data/GameData.h"
#include "engine/core/Log.h"
#include "engine/scene/Fields.h"
#include "engine/scene/Registry.h"
#include "engine/scene/Time.h"
#include "engine/scene/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "net/AccountSync.h"
#include "net/ServerManager.h"
#include "net/ServerReply.h"

BW_COMPONENT(AdvertOverlay);

void AdvertOverlay::Fields(engine::FieldVisitor& v) {
    v("StatusText", StatusText);
    v("RewardText", RewardText);
    v("CountText", CountText);
    v("Bar", Bar);
    v("CloseBtn", CloseBtn);
    v("Video", Video);
    v("loadSeconds", loadSeconds);
    v("videoSeconds", videoSeconds);
    v("closeAfterReward", closeAfterReward);
}

void AdvertOverlay::Awake() {
    if (engine::Button* close = CloseBtn.Get()) {
        close->Bind([this] { Close(); });
    }
}

void AdvertOverlay::Begin(const AdvertSdk::Request& request, AdvertSdk::Callback callback) {
    request_ = request;
    callback_ = std::move(callback);
    phase_ = Phase::Loading;
    elapsed_ = 0;
    engine::Log("AdvertSdk: load " + request_.function + " placement=" + request_.placement +
                " user=" + request_.userId);
    // The reward doesn't change during a view, so its text is written once here and Refresh leaves
    // it alone.
    if (engine::Text* reward = RewardText.Get())
        reward->text = "奖励：" + request_.rewardName + " ×" + std::to_string(request_.rewardAmount);
    Refresh();
}

void AdvertOverlay::Update() {
    if (phase_ == Phase::Closed) return;
    // Unscaled time keeps the advert moving when the world's time scale is zero.
    elapsed_ += time().UnscaledDeltaTime();
    if (phase_ == Phase::Loading && elapsed_ >= loadSeconds) {
        phase_ = Phase::Playing;
        // Each phase counts from zero and the overshoot is dropped: with loadSeconds 0.5, a frame
        // that reaches 0.52 starts the video at 0, not 0.02.
        elapsed_ = 0;
    } else if (phase_ == Phase::Playing && elapsed_ >= videoSeconds) {
        // Runs once per view, because both of its branches leave Playing.
        Finished();
    } else if ((phase_ == Phase::Rewarded || phase_ == Phase::Refused) && elapsed_ >= closeAfterReward) {
        Close();
        return;
    }
    Refresh();
}

void AdvertOverlay::Finished() {
    elapsed_ = 0;
    if (!ServerManager::Instance || GameData::UserLoginData.uid == 0) {
        // No game server (a tool or test without a login): the reward stays on the device.
        phase_ = Phase::Rewarded;
        GameData::KanGuangGao += 1;
        // With reportAsItGoes the callback stays unused here, and Close or OnDestroy delivers the
        // reward event.
        if (!request_.reportAsItGoes) Report(AdvertSdk::kRewardVerify);
        return;
    }
    // Set before the request goes out, since the reply handler changes the overlay only in this
    // phase.
    phase_ = Phase::Verifying;
    // One transaction id per view: a repeated report of it pays nothing more.
    static std::mt19937_64 ids{std::random_device{}()};
    char trans[40];
    snprintf(trans, sizeof trans, "%d-%lld-%016llx", GameData::UserLoginData.uid,
             static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                        std::chrono::system_clock::now().time_since_epoch())
                                        .count()),
             static_cast<unsigned long long>(ids()));
    HttpParams param = ServerManager::Credentials();
    param.Add("placement", request_.placement);
    param.Add("trans_id", std::string(trans));
    param.Add("reward_name", request_.rewardName);
    param.Add("reward_amount", request_.rewardAmount);
    // The overlay can be destroyed while the request is under way, so the reply holds a handle it
    // can test instead of a bare this.
    engine::Handle<AdvertOverlay> self(this);
    ServerManager::Instance->AdvertReward(std::move(param), [self](const std::string& text) {
        AdvertRewardS2C reply;
        const bool paid = ServerReply::ReadSuccess(text, reply);
        // What the server paid is the account's, whether or not the overlay is still there.
        if (paid) AccountSync::ApplyAdvertReward(reply);
        if (!self || self->phase_ != Phase::Verifying) return;
        self->elapsed_ = 0;
        if (paid) {
            self->phase_ = Phase::Rewarded;
            if (!self->request_.reportAsItGoes) self->Report(AdvertSdk::kRewardVerify);
        } else {
            // The cap is recognised by searching the raw reply for the quoted word; every other
            // failure gets the general text.
            const bool capped = text.find("\"daily_cap\"") != std::string::npos;
            self->refusal_ = capped ? "今日奖励次数已用完" : "奖励发放失败，请稍后再试";
            self->phase_ = Phase::Refused;
            // A refusal is reported at once even with reportAsItGoes, so Close and OnDestroy have
            // nothing to send for Refused.
            self->Report(AdvertSdk::kError, capped ? "daily cap reached" : "the server did not pay");
        }
        self->Refresh();
    });
}

void AdvertOverlay::Close() {
    // Closed, or the server is paying: the reply (or its time-out) ends it.
    if (phase_ == Phase::Closed || phase_ == Phase::Verifying) return;
    if (phase_ == Phase::Rewarded) Report(AdvertSdk::kRewardVerify);  // unless heard already
    else if (phase_ != Phase::Refused) Report(AdvertSdk::kAdClose);
    // Closed must be set before Destroy, so that OnDestroy finds the end already dealt with.
    phase_ = Phase::Closed;
    GetWorld()->Destroy(&gameObject());
}

void AdvertOverlay::OnDestroy() {
    // Taken away by a scene change: the caller still hears the end once.
    if (phase_ == Phase::Rewarded) Report(AdvertSdk::kRewardVerify);  // unless heard already
    else if (phase_ != Phase::Refused && phase_ != Phase::Closed) Report(AdvertSdk::kAdClose);
    // A payment reply that arrives after this still credits the account but no longer touches the
    // overlay.
    phase_ = Phase::Closed;
}

void AdvertOverlay::Report(std::string_view event, const std::string& detail) {
    if (!callback_) return;
    // The callback is called once and then forgotten.
    AdvertSdk::Callback callback = std::move(callback_);
    // A moved-from std::function has no guaranteed state, so it is emptied by hand; doing so
    // before the call also stops a callback that ends the overlay from being called again.
    callback_ = nullptr;
    // The event word must come first, because AdvertSdk::IsRewarded tests only the start of the
    // text.
    std::string text = std::string(event) + " " + request_.function + " placement=" + request_.placement;
    if (event == AdvertSdk::kRewardVerify)
        text += " reward=" + request_.rewardName + " amount=" + std::to_string(request_.rewardAmount);
    if (!detail.empty()) text += ": " + detail;
    callback(text);
}

// Redraws everything from phase_, elapsed_ and refusal_, skipping widgets that aren't set. The
// seconds text stays empty outside Playing, which clears the countdown.
void AdvertOverlay::Refresh() {
    engine::Text* status = StatusText.Get();
    engine::Text* count = CountText.Get();
    engine::Image* bar = Bar.Get();
    float progress = 0;
    std::string line, seconds;
    switch (phase_) {
        case Phase::Loading: line = "广告加载中…"; break;
        case Phase::Playing: {
            // A video length of zero counts as full instead of dividing by zero; 2 of 5 seconds
            // gives 0.4.
            progress = videoSeconds > 0 ? std::clamp(elapsed_ / videoSeconds, 0.0f, 1.0f) : 1.0f;
            line = "看完视频即可获得奖励";
            // Rounded up, so 0.8 seconds left still shows 1 and 0 appears only at the end.
            int left = static_cast<int>(std::ceil(std::max(0.0f, videoSeconds - elapsed_)));
            seconds = std::to_string(left) + " 秒";
            break;
        }
        case Phase::Verifying:
            progress = 1;
            line = "正在发放奖励…";
            break;
        case Phase::Rewarded:
        case Phase::Closed:
            progress = 1;
            line = "观看完成";
            break;
        case Phase::Refused:
            progress = 1;
            line = refusal_;
            break;
    }
    if (status) status->text = line;
    if (count) count->text = seconds;
    if (bar) bar->fillAmount = progress;
    if (engine::GameObject* video = Video.Get()) video->SetActive(phase_ != Phase::Loading);
}
