#pragma once
// What a player reads on screen, checked against the English table: every
// shown text must have its entries, and set in English it must fit its
// rectangle (shrunk at most to its smallest size; a button's caption on one
// line). A failure names the object, the text and the missing entry, as a
// line to paste into assets/lang/en.json.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "engine/core/Translation.h"
#include "engine/render/TextRenderer.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/scene/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiSystem.h"

namespace showntexts {

// Lays every canvas out, as a drawn frame does, so rectangles have their sizes.
inline void LayOut(const std::vector<engine::GameObject*>& roots) {
    engine::UiSystem ui;
    ui.Layout(roots);
}

// Every Text shown under `root` (itself included).
inline std::vector<engine::Text*> ShownUnder(engine::GameObject& root) {
    std::vector<engine::Text*> out;
    std::function<void(engine::GameObject*)> walk = [&](engine::GameObject* o) {
        if (!o->ActiveInHierarchy() || o->RemovalPending()) return;
        for (engine::Text* t : o->GetComponents<engine::Text>())
            if (t->ActiveAndEnabled() && !t->text.empty()) out.push_back(t);
        for (engine::GameObject* c : o->transform().Children()) walk(c);
    };
    walk(&root);
    return out;
}

// The Chinese runs of `text` the table has no entry for, as lines for the table.
inline std::string MissingEntries(const engine::Translation& table, const std::string& text, const std::string& where) {
    std::vector<std::string> missing;
    table.Apply(text, &missing);
    std::string report;
    for (const std::string& m : missing) report += "  \"" + m + "\": \"\",    <- " + where + ": \"" + text + "\"\n";
    return report;
}

// Why the text does not fit its rectangle in the current language; empty when it does.
inline std::string Overflow(engine::Text& t) {
    engine::World* world = t.GetWorld();
    engine::TextRenderer* renderer = world ? world->text() : nullptr;
    auto* rect = t.gameObject().GetComponent<engine::RectTransform>();
    if (!renderer || !rect) return "";
    const engine::RectF r = rect->LocalRect();
    if (r.w <= 0 || r.h <= 0) return "";
    const int size = t.FittedSize(r.w, r.h);
    engine::TextStyle s;
    s.size = size;
    s.bold = t.bold;
    s.wrapWidth = t.wrap ? r.w : 0;
    const auto lines = renderer->Lines(t.Shown(), s);
    std::string why;
    for (const std::string& line : lines)
        if (renderer->LineWidth(line, s) > r.w + 1) why += "a line wider than " + std::to_string(int(r.w)) + " px; ";
    const float height = renderer->LineHeight(s) * (1 + (float(lines.size()) - 1) * t.lineSpacing);
    if (lines.size() > 1 && height > r.h + 1) why += "taller than " + std::to_string(int(r.h)) + " px; ";
    // A button's caption: the text on the button or its child "Text".
    engine::GameObject* parent = t.gameObject().transform().Parent();
    const bool caption = t.gameObject().GetComponent<engine::Button>() ||
                         (parent && parent->GetComponent<engine::Button>() && t.gameObject().Name() == "Text");
    if (caption && lines.size() > 1) why += "a button's caption on " + std::to_string(lines.size()) + " lines; ";
    if (why.empty()) return "";
    return "  " + t.gameObject().Path() + ": \"" + t.Shown() + "\" at " + std::to_string(size) + " px: " + why + "\n";
}

}  // namespace showntexts
