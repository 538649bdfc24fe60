#pragma once
// The rewarded-video adverts. One dispatcher call names the advert by its
// ad-function name and gives a callback that takes one text; the advert
// plays over everything on the screen (an overlay with a countdown that the
// player may close at any time) and the callback is called exactly once,
// with the first advert event:
//   "onRewardVerify ..."  the video ran to its end and the reward is granted
//   "onAdClose ..."       the player closed it before the end (no reward)
//   "onError ..."         no advert could be shown
// The texts go on with the placement and the reward asked for, for the log.
// A video watched to its end counts in GameData::KanGuangGao.
//
//   AdvertSdk::Dispatcher(*GetWorld(), "reward_rebirth_v", [self = engine::Handle<FightView>(this)](const std::string& text) {
//       if (self && AdvertSdk::IsRewarded(text)) self->Revive();
//   });
//
// The placement ids are settings (GameData's five ids, from
// config/client.json). This layer knows nothing of the screens.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace engine {
class World;
}

class AdvertSdk {
public:
    AdvertSdk() = delete;

    using Callback = std::function<void(const std::string& text)>;

    // The ad-function names and what each asks for.
    static constexpr const char* kRewardNormal = "reward_normal_v";           // spirit stones (AddLingShi)
    static constexpr const char* kRewardRebirth = "reward_rebirth_v";         // revive after defeat (Rebirth)
    static constexpr const char* kRewardFreshSkill = "reward_fresh_skill_v";  // redraw the level-up choice (FreshSkill)
    static constexpr const char* kRewardAllSkill = "reward_all_skill_v";      // take every offered skill (AllSkillIn)
    static constexpr const char* kRewardQiuYuan = "reward_qiuyuan_v";         // the shop's help offer (QiuYuan)

    // The first words of the callback's texts.
    static constexpr std::string_view kRewardVerify = "onRewardVerify";
    static constexpr std::string_view kAdClose = "onAdClose";
    static constexpr std::string_view kError = "onError";

    // What one advert asks the advertising account for.
    struct Request {
        std::string function;    // the ad-function name
        std::string placement;   // the placement id (a setting)
        std::string rewardName;  // "灵石" for the spirit-stone advert
        int32_t rewardAmount = 0;
        std::string userId;  // the player's uid as decimal text
        // The reward is reported as the overlay goes rather than when the
        // server pays: a battle goes on only once the player sees it again.
        bool reportAsItGoes = false;
    };

    // The request an ad-function name stands for, with the placement from
    // GameData and the user id from the login; nothing for an unknown name.
    static std::optional<Request> RequestFor(std::string_view function);

    // The ad-function name of a placement id (one of GameData's five); "" for none.
    static std::string FunctionFor(std::string_view placement);

    // Loads and shows the advert `function` names over `world`'s screen,
    // then calls `callback` once. An unknown name, an empty placement id or a missing overlay
    // template calls it at once with an "onError" text.
    static void Dispatcher(engine::World& world, const std::string& function, Callback callback, bool reportAsItGoes = false);

    // Whether a callback text reports the reward as granted.
    static bool IsRewarded(std::string_view text) { return text.starts_with(kRewardVerify); }

    // The overlay's template.
    static constexpr const char* kOverlayTemplate = "Prefabs/UI/AdvertOverlay";
};
