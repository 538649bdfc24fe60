/*
 * Runs the shop panel: it shows the account's totals, buys chests through the game server and
 * plays their opening. A chest tap passes a local price check, then BuyChest sends the request,
 * and the reply is written to the account before the panel is touched. ItemsOf then turns the
 * drawn ids into fragment records, and OpenChest fills the result grid and binds the chest's
 * button, so that each tap runs RevealStep. OpenChest and RevealStep share index and CurAnimItem,
 * while buying_ spans the time from request to reply.
 */
#include "screens/ShopView.h"

#include "data/GameData.h"
#include "data/LoadResources.h"
#include "data/MusicController.h"
#include "data/Util.h"
#include "engine/core/Log.h"
#include "engine/draw/AnimationPlayer.h"
#include "engine/scene/Fields.h"
#include "engine/scene/Registry.h"
#include "engine/scene/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "net/AccountSync.h"
#include "net/ServerManager.h"
#include "net/ServerReply.h"
#include "screens/AdvertSdk.h"
#include "screens/EnterGameView.h"
#include "screens/Tips.h"

BW_COMPONENT(ShopView);

namespace {

// An empty handle is skipped, so a panel with an unassigned field still works.
void Show(const engine::Handle<engine::GameObject>& o, bool shown) {
    if (o) o->SetActive(shown);
}
// The player is a component, so the object that carries it is what gets switched.
void Show(const engine::Handle<engine::AnimationPlayer>& a, bool shown) {
    if (a) a->gameObject().SetActive(shown);
}

// Removes an object at once for the layout and the taps, and for good at the frame's end.
void Remove(engine::GameObject* o) {
    if (!o) return;
    o->SetActive(false);
    o->GetWorld()->Destroy(o);
}

}  // namespace

// Runtime state (CurAnimItem, index and buying_) is left out on purpose of the visited fields; it
// starts from the defaults in the class.
void ShopView::Fields(engine::FieldVisitor& v) {
    v("Lingshitext", Lingshitext);
    v("LingShiCount", LingShiCount);
    v("TCQYCount", TCQYCount);
    v("QiuYuanView", QiuYuanView);
    v("Layout", Layout);
    v("SuiPianItem", SuiPianItem);
    v("ChouKaAnimView", ChouKaAnimView);
    v("XiangziAnim1", XiangziAnim1);
    v("XiangziAnim2", XiangziAnim2);
    v("XiangziAnim3", XiangziAnim3);
    v("animitem", animitem);
    v("AnimDimond", AnimDimond);
    v("entergameview", entergameview);
    v("BtnWuPin", BtnWuPin);
    v("BtnLingQu", BtnLingQu);
}

void ShopView::Awake() {
    // Position i in BtnWuPin stands for goods i + 1, so the order of the buttons in the list
    // decides what each one buys.
    void (ShopView::*goods[4])() = {&ShopView::BtnWuPin_1_Click, &ShopView::BtnWuPin_2_Click,
                                    &ShopView::BtnWuPin_3_Click, &ShopView::BtnWuPin_4_Click};
    for (size_t i = 0; i < BtnWuPin.size() && i < 4; ++i) {
        engine::Button* b = BtnWuPin[i].Get();
        if (!b) continue;
        // Copied into the closure by value, because the goods array is gone once Awake returns.
        auto handler = goods[i];
        b->Bind([this, handler] { (this->*handler)(); });
    }
    if (engine::Button* b = BtnLingQu.Get()) {
        b->Bind([this] { BtnLingQuClick(); });
    }
}

void ShopView::OnEnable() { UpdateUI(); }

// Purchases made here change the account's totals, so the main view is redrawn when the shop
// closes.
void ShopView::OnDisable() {
    if (EnterGameView* main = entergameview.Get()) main->UpdateUI();
}

// Reads only the account data in GameData. A reply must therefore be stored there before this is
// called, or the old totals are shown again.
void ShopView::UpdateUI() {
    const RoleBaseData& role = GameData::UserLoginData.role_data;
    if (engine::Text* t = Lingshitext.Get()) t->text = std::to_string(role.LingShi);
    if (engine::Text* t = LingShiCount.Get()) t->text = std::to_string(role.GetDimondCount) + "次";
    if (engine::Text* t = TCQYCount.Get()) t->text = std::to_string(role.TianCiQiYuanCount) + "次";
}

void ShopView::BtnWuPin_1_Click() {
    if (MusicController::instance) MusicController::instance->PlayAudioSources(YinXiao::DianJi);
    // The server pays the advert's spirit stones (the overlay reports the
    // finished video); the shop logs what happened and shows the new totals.
    engine::Handle<ShopView> self(this);
    // The callback may run after the panel is gone, so it holds a handle and tests it instead of
    // using this.
    AdvertSdk::Dispatcher(*GetWorld(), AdvertSdk::kRewardNormal, [self](const std::string& text) {
        engine::Log(text);
        if (self) self->UpdateUI();
    });
}

void ShopView::BtnWuPin_2_Click() {}

void ShopView::BtnWuPin_3_Click() {
    // An early answer that saves a request: 149 stones show the tip, 150 go on. The server still
    // decides, since its balance may differ from the one held here.
    if (GameData::UserLoginData.role_data.LingShi < kCangQiongPrice) {
        Tips::Show(gameObject(), kTooFewForCangQiong);
        return;
    }
    // The last argument names the button below ChouKaAnimView that OpenChest binds for this chest.
    BuyChest(3, kTooFewForCangQiong, true, XiangziAnim2, "xiangzi2");
}

void ShopView::BtnWuPin_4_Click() {
    if (GameData::UserLoginData.role_data.LingShi < kXingChenPrice) {
        Tips::Show(gameObject(), kTooFewForXingChen);
        return;
    }
    BuyChest(4, kTooFewForXingChen, false, XiangziAnim3, "xiangzi3");
}

void ShopView::BuyChest(int32_t goods, const char* tooFew, bool logTier,
                        const engine::Handle<engine::AnimationPlayer>& chest, const char* button) {
    if (MusicController::instance) MusicController::instance->PlayAudioSources(YinXiao::DianJi);
    if (!ServerManager::Instance) {
        Tips::Show(gameObject(), kNoServer);
        return;
    }
    // Tested after the server check, so the early return above can't leave the flag set. A second
    // tap before the reply is dropped without a message.
    if (buying_) return;  // one purchase at a time
    buying_ = true;
    HttpParams param = ServerManager::Credentials();
    param.Add("id", goods);
    engine::Handle<ShopView> self(this);
    engine::Handle<engine::AnimationPlayer> anim = chest;
    // The reply comes after this call has returned, so the closure owns its own copies of the name
    // and the message.
    std::string name = button;
    const std::string tooFewText = tooFew;
    ServerManager::Instance->ShopChest(
        std::move(param), [self, anim, name, tooFewText, logTier](const std::string& text) {
            ShopChestS2C reply;
            const bool bought = ServerReply::ReadSuccess(text, reply);
            // The server paid and drew: its stock and total are the account's, shown or not.
            if (bought) AccountSync::ApplyShopChest(reply);
            if (!self) return;
            // Cleared before the outcome is looked at, so a refused purchase also lets the player
            // try again.
            self->buying_ = false;
            if (!bought) {
                // The refusal code is looked for, quotes included, in the raw text. An empty or
                // broken reply doesn't contain it and gets the general message.
                const bool poor = text.find("\"not_enough_lingshi\"") != std::string::npos;
                Tips::Show(self->gameObject(), poor ? tooFewText.c_str() : kNotBought);
                self->UpdateUI();
                return;
            }
            self->OpenChest(ItemsOf(reply.items, logTier), anim, name.c_str());
        });
}

RecordList<Item> ShopView::ItemsOf(const std::vector<int32_t>& ids, bool logTier) {
    RecordList<Item> items;
    // Walks the fragment table once per id, so the result keeps the order of the ids. With ids 7,
    // 9, 7 the record of 7 is returned twice and also added twice to HaveSuiPian; an id without a
    // record adds nothing.
    for (int32_t id : ids)
        for (const auto& [tier, group] : GameData::AllSuiPian)
            for (const auto& item : group)
                if (item && item->ID == id) {
                    if (logTier) engine::Log("阶级 = " + std::to_string(tier));
                    items.push_back(item);
                    GameData::HaveSuiPian.push_back(item);
                }
    return items;
}

void ShopView::OpenChest(const RecordList<Item>& items, const engine::Handle<engine::AnimationPlayer>& chest,
                         const char* button) {
    // The result view is filled and shown first. It stays up when RevealStep hides the opening
    // view, until the claim button closes it.
    ShowItem(items);
    UpdateUI();

    // A new opening starts from its first fragment.
    index = 0;
    // A fragment may be left over from an opening that was not tapped through to its end.
    if (CurAnimItem) Remove(CurAnimItem.Get());
    CurAnimItem.Reset();

    // Only the chest just bought is visible; the other two are hidden in case an earlier opening
    // left one shown.
    Show(XiangziAnim1, chest == XiangziAnim1);
    Show(XiangziAnim2, chest == XiangziAnim2);
    Show(XiangziAnim3, chest == XiangziAnim3);
    Show(ChouKaAnimView, true);
    engine::GameObject* o = ChouKaAnimView ? ChouKaAnimView->Find(button) : nullptr;
    if (engine::Button* b = o ? o->GetComponent<engine::Button>() : nullptr) {
        engine::Handle<engine::AnimationPlayer> anim = chest;
        // The list is captured by value so it outlives this call, and the chest as a handle, so a
        // player that is gone reaches RevealStep as null.
        b->Bind([this, items, anim] { RevealStep(items, anim.Get()); });
    }
}

// Thresholds must rise. With 50, 80, 100 a value of 50 gives tier 1, 51 gives tier 2, 100 gives
// tier 3 and 101 gives 0.
int32_t ShopView::TierOf(const std::vector<int32_t>& thresholds, int32_t value) {
    for (size_t i = 0; i < thresholds.size(); ++i)
        if (thresholds[i] >= value) return static_cast<int32_t>(i) + 1;
    return 0;
}

std::shared_ptr<Item> ShopView::DrawFragment(const std::vector<int32_t>& thresholds, int32_t* tierOut) {
    const int32_t a = Util::GetRandomValue(1, 100);
    const int32_t tier = TierOf(thresholds, a);
    // Written before the group is looked up, so the caller learns the tier even when no fragment
    // comes back.
    if (tierOut) *tierOut = tier;
    const RecordList<Item>* group = GameData::AllSuiPian.Find(tier);
    if (!group || group->empty()) return nullptr;
    // The group has at least one item here, so the single number drawn can serve as an index into
    // it.
    const int32_t pick = Util::GetRandomSequence(static_cast<int32_t>(group->size()), 1)[0];
    std::shared_ptr<Item> item = (*group)[static_cast<size_t>(pick)];
    GameData::HaveSuiPian.push_back(item);
    return item;
}

void ShopView::ShowItem(const RecordList<Item>& allitem) {
    if (engine::GameObject* grid = Layout.Get()) {
        // The children are copied to a list of their own first, so removing them can't disturb the
        // loop. Removed entries are hidden at once but destroyed later.
        std::vector<engine::GameObject*> old = grid->transform().Children();
        for (engine::GameObject* child : old) Remove(child);
    }
    Show(QiuYuanView, true);
    if (!Layout) return;
    for (const auto& item : allitem) {
        engine::GameObject* entry = SuiPianItem ? GetWorld()->Instantiate(SuiPianItem) : nullptr;
        if (!entry) continue;
        if (engine::GameObject* icon = entry->Find("icon"))
            if (auto* img = icon->GetComponent<engine::Image>())
                img->sprite = LoadResources::LoadSprite(*GetWorld(), "SuiPian/" + item->res);
        entry->transform().SetParent(Layout.Get(), false);
        // Shown last, when its picture and its place in the grid are set.
        entry->SetActive(true);
    }
}

// Nothing is granted here: the fragments were already added when the reply was handled, so this
// only hides the view.
void ShopView::BtnLingQuClick() {
    if (MusicController::instance) MusicController::instance->PlayAudioSources(YinXiao::DianJi);
    Show(QiuYuanView, false);
}

void ShopView::RevealStep(const RecordList<Item>& items, engine::AnimationPlayer* chest) {
    // With five fragments, taps one to five reveal positions 0 to 4 and the sixth closes the view.
    // An empty list closes it on the first tap.
    if (index >= static_cast<int32_t>(items.size())) {
        index = 0;
        Show(ChouKaAnimView, false);
        if (CurAnimItem) Remove(CurAnimItem.Get());
        CurAnimItem.Reset();
        return;
    }
    if (chest) {
        chest->Play("idel");
        chest->Play("play");
    }
    if (CurAnimItem) Remove(CurAnimItem.Get());
    engine::GameObject* fly = animitem ? GetWorld()->Instantiate(animitem) : nullptr;
    if (fly) {
        fly->transform().SetParent(ChouKaAnimView.Get(), false);
        if (auto* img = fly->GetComponent<engine::Image>())
            img->sprite = LoadResources::LoadSprite(*GetWorld(), "SuiPian/" + items[static_cast<size_t>(index)]->res);
        if (auto* rect = fly->GetComponent<engine::RectTransform>()) rect->anchoredPosition = {0, -250};
        fly->SetActive(true);
        if (auto* anim = fly->GetComponent<engine::AnimationPlayer>()) anim->Play("Move");
    }
    // Null when the template is missing. The index still advances, so the taps reach the end and
    // the view can close.
    CurAnimItem = fly;
    index += 1;
}
