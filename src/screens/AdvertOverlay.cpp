#include "screens/AdvertOverlay.h"

#include <algorithm>
#include <cmath>

#include "data/GameData.h"
#include "engine/Button.h"
#include "engine/Fields.h"
#include "engine/Image.h"
#include "engine/Log.h"
#include "engine/Registry.h"
#include "engine/Text.h"
#include "engine/Time.h"
#include "engine/World.h"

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
        close->onClick.RemoveAll();
        close->onClick.Add([this] { Close(); });
    }
}

void AdvertOverlay::Begin(const AdvertSdk::Request& request, AdvertSdk::Callback callback) {
    request_ = request;
    callback_ = std::move(callback);
    phase_ = Phase::Loading;
    elapsed_ = 0;
    engine::Log("AdvertSdk: load " + request_.function + " placement=" + request_.placement + " user=" +
                request_.userId);
    if (engine::Text* reward = RewardText.Get())
        reward->text = "奖励：" + request_.rewardName + " ×" + std::to_string(request_.rewardAmount);
    Refresh();
}

void AdvertOverlay::Update() {
    if (phase_ == Phase::Closed) return;
    elapsed_ += engine::Time::UnscaledDeltaTime();
    if (phase_ == Phase::Loading && elapsed_ >= loadSeconds) {
        phase_ = Phase::Playing;
        elapsed_ = 0;
    } else if (phase_ == Phase::Playing && elapsed_ >= videoSeconds) {
        // Watched to the end: the reward is granted.
        phase_ = Phase::Rewarded;
        elapsed_ = 0;
        GameData::KanGuangGao += 1;
        Report(AdvertSdk::kRewardVerify);
    } else if (phase_ == Phase::Rewarded && elapsed_ >= closeAfterReward) {
        Close();
        return;
    }
    Refresh();
}

void AdvertOverlay::Close() {
    if (phase_ == Phase::Closed) return;
    if (phase_ != Phase::Rewarded) Report(AdvertSdk::kAdClose);
    phase_ = Phase::Closed;
    engine::Destroy(&gameObject());
}

void AdvertOverlay::OnDestroy() {
    // Taken away by a scene change: the caller still hears the end once.
    if (phase_ != Phase::Rewarded && phase_ != Phase::Closed) Report(AdvertSdk::kAdClose);
    phase_ = Phase::Closed;
}

void AdvertOverlay::Report(std::string_view event) {
    if (!callback_) return;
    // The callback is called once and then forgotten.
    AdvertSdk::Callback callback = std::move(callback_);
    callback_ = nullptr;
    std::string text = std::string(event) + " " + request_.function + " placement=" + request_.placement;
    if (event == AdvertSdk::kRewardVerify)
        text += " reward=" + request_.rewardName + " amount=" + std::to_string(request_.rewardAmount);
    callback(text);
}

void AdvertOverlay::Refresh() {
    engine::Text* status = StatusText.Get();
    engine::Text* count = CountText.Get();
    engine::Image* bar = Bar.Get();
    float progress = 0;
    std::string line, seconds;
    switch (phase_) {
    case Phase::Loading:
        line = "广告加载中…";
        break;
    case Phase::Playing: {
        progress = videoSeconds > 0 ? std::clamp(elapsed_ / videoSeconds, 0.0f, 1.0f) : 1.0f;
        line = "看完视频即可获得奖励";
        int left = static_cast<int>(std::ceil(std::max(0.0f, videoSeconds - elapsed_)));
        seconds = std::to_string(left) + " 秒";
        break;
    }
    case Phase::Rewarded:
    case Phase::Closed:
        progress = 1;
        line = "观看完成";
        break;
    }
    if (status) status->text = line;
    if (count) count->text = seconds;
    if (bar) bar->fillAmount = progress;
    if (engine::GameObject* video = Video.Get()) video->SetActive(phase_ != Phase::Loading);
}
