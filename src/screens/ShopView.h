#pragma once
// The shop: goods 1 plays a rewarded advert, goods 2 is a slot without
// effect, goods 3 and 4 are chests bought with spirit stones (灵石) that
// yield skill fragments drawn by the tier tables CangQiong and XingChen. A
// bought chest shows its fragments as a grid in the result view and one by
// one flying out of the opening chest, one per tap on the chest. The game
// server takes the price and draws the fragments into the account's stock,
// with the same tables; the chest shows what the server drew.
#include <memory>
#include <string>
#include <vector>

#include "data/Item.h"
#include "data/TableFile.h"
#include "engine/core/Handle.h"
#include "engine/scene/Component.h"

namespace engine {
class AnimationPlayer;
class Button;
class GameObject;
class Template;
class Text;
}  // namespace engine
class EnterGameView;

class ShopView : public engine::Component {
public:
    // Both chests are paid in spirit stones; each message names the price.
    static constexpr const char* kTooFewForCangQiong = "灵石不足，开启需要150灵石";
    static constexpr const char* kTooFewForXingChen = "灵石不足，开启需要300灵石";
    static constexpr int32_t kCangQiongPrice = 150;
    static constexpr int32_t kXingChenPrice = 300;
    static constexpr int32_t kCangQiongCount = 5;
    static constexpr int32_t kXingChenCount = 12;
    // A purchase the server did not take (no answer, or a refusal other than the price).
    static constexpr const char* kNotBought = "购买失败，请稍后再试";
    static constexpr const char* kNoServer = "未连接服务器，无法购买";

    engine::Handle<engine::Text> Lingshitext;           // the player's spirit stones
    engine::Handle<engine::Text> LingShiCount;          // GetDimondCount + "次"
    engine::Handle<engine::Text> TCQYCount;             // TianCiQiYuanCount + "次"
    engine::Handle<engine::GameObject> QiuYuanView;     // the result view
    engine::Handle<engine::GameObject> Layout;          // its grid of won fragments
    const engine::Template* SuiPianItem = nullptr;      // one grid entry, child "icon"
    engine::Handle<engine::GameObject> ChouKaAnimView;  // the opening view, chest buttons "xiangzi2", "xiangzi3"
    engine::Handle<engine::AnimationPlayer> XiangziAnim1, XiangziAnim2, XiangziAnim3;
    const engine::Template* animitem = nullptr;     // the fragment that flies out
    engine::Handle<engine::GameObject> AnimDimond;  // not used
    engine::Handle<EnterGameView> entergameview;
    std::vector<engine::Handle<engine::Button>> BtnWuPin;  // goods 1 to 4
    engine::Handle<engine::Button> BtnLingQu;              // the result view's claim button

    engine::Handle<engine::GameObject> CurAnimItem;  // the fragment flying out now
    int32_t index = 0;                               // the next fragment to reveal

    void Fields(engine::FieldVisitor& v) override;
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

    void UpdateUI();
    void BtnWuPin_1_Click();
    void BtnWuPin_2_Click();
    void BtnWuPin_3_Click();
    void BtnWuPin_4_Click();
    void ShowItem(const RecordList<Item>& allitem);
    void BtnLingQuClick();
    // One tap on the open chest: the next fragment flies out, or the view closes.
    void RevealStep(const RecordList<Item>& items, engine::AnimationPlayer* chest);

    // The tier a draw value falls in: the 1-based position of the first
    // threshold at or above it, 0 when none is.
    static int32_t TierOf(const std::vector<int32_t>& thresholds, int32_t value);
    // One fragment drawn by the table (a value in [1, 100), its tier, an
    // item of that tier's group picked evenly); appended to HaveSuiPian.
    // Nothing when the tier has no group.
    static std::shared_ptr<Item> DrawFragment(const std::vector<int32_t>& thresholds, int32_t* tier = nullptr);

    // The fragment records of the ids a chest gave, in order; appended to HaveSuiPian.
    static RecordList<Item> ItemsOf(const std::vector<int32_t>& ids, bool logTier);

private:
    // Buys goods 3 or 4 on the server, which takes the price and draws the
    // fragments; the reply opens the chest with what it drew.
    void BuyChest(int32_t goods, const char* tooFew, bool logTier, const engine::Handle<engine::AnimationPlayer>& chest,
                  const char* button);
    void OpenChest(const RecordList<Item>& items, const engine::Handle<engine::AnimationPlayer>& chest,
                   const char* button);
    bool buying_ = false;
};
