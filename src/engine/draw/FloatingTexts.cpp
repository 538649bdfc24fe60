/*
 * Keeps floating texts in a list ordered by birth and draws them with a look copied from one
 * template. Style refreshes that copy and runs first wherever the look or the lifetime is needed.
 * Add stamps a text with the list's clock, Update advances the clock and retires the oldest texts,
 * and Draw works out each living text's place and colour from its age, so no per-text animation
 * state is stored.
 */
#include "engine/draw/FloatingTexts.h"
#include "engine/core/Translation.h"

#include <algorithm>

#include "engine/draw/AnimationPlayer.h"
#include "engine/draw/Keyframes.h"
#include "engine/render/DrawList.h"
#include "engine/scene/Registry.h"
#include "engine/scene/Template.h"
#include "engine/scene/Time.h"
#include "engine/scene/Transform.h"
#include "engine/scene/World.h"
#include "engine/ui/Text.h"

namespace engine {

BW_COMPONENT_AS(engine::FloatingTexts, "FloatingTexts");

using keyframes::SampleOr;

void FloatingTexts::Fields(FieldVisitor& v) { v("template", templ); }

// The template is compared by address, and its values are copied once for each new pointer. Living
// texts share the copy, so they switch look with it; if the new template gives no lifetime, the
// next Update drops them all.
void FloatingTexts::Style() {
    if (styled_ == templ) return;
    styled_ = templ;
    usable_ = false;
    offsetKeys_.clear();
    colorKeys_.clear();
    lifetime_ = 0;
    if (!templ) return;
    const GameObject& root = templ->Root();
    const Text* text = root.GetComponent<Text>();
    if (!text) return;
    usable_ = true;
    style_ = TextStyle{};
    style_.size = text->fontSize;
    style_.bold = text->bold;
    style_.outline = text->outline;
    style_.outlineColor = Color32::From(text->outlineColor);
    // The alignment counts across and then down, three to a row: 5 gives column 2 and row 1, so
    // the text is right-aligned with pivot (1, 0.5).
    const int column = static_cast<int>(text->alignment) % 3, row = static_cast<int>(text->alignment) / 3;
    style_.align = column == 0 ? TextAlign::Left : column == 1 ? TextAlign::Center : TextAlign::Right;
    style_.lineSpacing = text->lineSpacing;
    color_ = text->color;
    pivot_ = {column * 0.5f, 1.0f - row * 0.5f};
    layer_ = text->sortingLayer;
    order_ = text->order;
    rotation_ = root.transform().LocalRotation();
    scale_ = root.transform().LocalScale().xy();

    const AnimationPlayer* player = root.GetComponent<AnimationPlayer>();
    const AnimationState* state = nullptr;
    if (player) {
        for (const AnimationState& s : player->states)
            if (s.name == player->defaultState) state = &s;
        if (!state && !player->states.empty()) state = &player->states.front();
    }
    if (state) {
        offsetKeys_ = state->offset;
        colorKeys_ = state->color;
        rate_ = player->speed * state->speed;
        // With player speed 2, state speed 1.5 and length 1.5, the rate is 3 and a text lives 0.5
        // seconds. A rate of 0 or less gives lifetime 0, which makes Add ignore the text.
        lifetime_ = rate_ > 0 ? state->length / rate_ : 0;
    }
}

float FloatingTexts::Lifetime() {
    Style();
    return lifetime_;
}

void FloatingTexts::Add(GameObject& anchor, Vec2 offset, std::string text) {
    Style();
    if (!usable_ || lifetime_ <= 0) return;
    items_.push_back({Handle<GameObject>(&anchor), offset, clock_, std::move(text), Color{}, 1});
}

void FloatingTexts::Add(GameObject& anchor, Vec2 offset, std::string text, Color tint, float size) {
    Style();
    if (!usable_ || lifetime_ <= 0) return;
    items_.push_back({Handle<GameObject>(&anchor), offset, clock_, std::move(text), tint, size});
}

// The pointers lead into items_, so they hold only until the next Add or Update, either of which
// may move the texts.
std::vector<const FloatingTexts::Item*> FloatingTexts::Items() const {
    std::vector<const Item*> out;
    for (std::size_t i = first_; i < items_.size(); ++i)
        if (items_[i].anchor) out.push_back(&items_[i]);
    return out;
}

void FloatingTexts::Update() {
    Style();
    clock_ += time().DeltaTime();
    // All texts live alike, so the ones over are the oldest: they are passed
    // over, not moved.
    while (first_ < items_.size() && clock_ - items_[first_].born >= lifetime_) items_[first_++].anchor.Reset();
    // Erases the passed-over ones once they are as many as the living.
    if (first_ > 0 && first_ * 2 >= items_.size()) {
        // At least half the list goes at once, so an erase never moves more texts than it removes:
        // with 3 of 6 over, 3 go and 3 move.
        items_.erase(items_.begin(), items_.begin() + static_cast<std::ptrdiff_t>(first_));
        first_ = 0;
    }
}

FloatingTexts::Look FloatingTexts::LookOf(const Item& item) {
    Style();
    // Age is in game seconds but the keys are in state seconds: at rate 2, a text 0.25 seconds old
    // is sampled at 0.5.
    const float t = AgeOf(item) * rate_;
    const Vec2 local = item.offset + SampleOr(offsetKeys_, t, Vec2{});
    const Color tint = SampleOr(colorKeys_, t, Color{});
    Look look;
    const GameObject* anchor = item.anchor.Get();
    const Matrix2D own = Matrix2D::Trs(local, rotation_, scale_);
    // The anchor's matrix comes last, so the offset turns and scales with the anchor. Without an
    // anchor the local place stands as the world place.
    look.at = anchor ? anchor->transform().WorldMatrix() * own : own;
    const Color& ownTint = item.tint;
    look.color = {color_.r * tint.r * ownTint.r, color_.g * tint.g * ownTint.g, color_.b * tint.b * ownTint.b,
                  color_.a * tint.a * ownTint.a};
    return look;
}

void FloatingTexts::Draw(DrawList& list) {
    drawn_.clear();  // the textures of the last frame's list have been drawn
    World* world = GetWorld();
    TextRenderer* renderer = world ? world->text() : nullptr;
    Style();
    if (!renderer || !usable_) return;
    std::string key;
    for (std::size_t i = first_; i < items_.size(); ++i) {
        const Item& item = items_[i];
        const GameObject* anchor = item.anchor.Get();
        // A hidden anchor stops the drawing but not the ageing, so its text may reappear further
        // into its animation or not at all.
        if (!anchor || !anchor->ActiveInHierarchy() || anchor->RemovalPending() || item.text.empty()) continue;
        const Look look = LookOf(item);
        const Color32 c = Color32::From(look.color);
        if (c.a == 0) continue;
        // As Text sets a world text: outlined texts bake their colour and take only the alpha.
        TextStyle style = style_;
        style.color = Color32::From(Color{look.color.r, look.color.g, look.color.b, 1});
        // Rounds to the nearest whole size: 15 times 1.5 is 22.5 and becomes 23.
        if (item.size != 1) style.size = static_cast<int>(static_cast<float>(style.size) * item.size + 0.5f);
        key = item.text;
        key.push_back('\0');
        key.push_back(static_cast<char>(style.size));
        // Without an outline the colour stays out of the key, so differently tinted copies of a
        // text share one texture and get their colour from w.color.
        if (style.outline > 0) key.append({char(style.color.r), char(style.color.g), char(style.color.b)});
        auto found = drawn_.find(key);
        if (found == drawn_.end()) found = drawn_.emplace(key, renderer->Render(Translate(item.text), style)).first;
        // The list receives a bare pointer, so drawn_ must hold the texture until the list has
        // been drawn; the next Draw lets it go.
        const Texture* texture = found->second.get();
        if (!texture) continue;
        DrawList::WorldItem w;
        w.texture = texture;
        w.region = {0, 0, float(texture->Width()), float(texture->Height())};
        w.width = texture->Width() / kPixelsPerUnit;
        w.height = texture->Height() / kPixelsPerUnit;
        w.pivotX = pivot_.x;
        w.pivotY = pivot_.y;
        w.transform = look.at;
        // An outlined texture already contains its colour, and multiplying by it again would
        // darken the text.
        w.color = style.outline > 0 ? Color32::White().WithAlpha(c.a) : c;
        w.layer = layer_;
        w.order = order_;
        list.AddWorld(w);
    }
}

}  // namespace engine
