/*
 * Builds a set of pages once, in Start, and afterwards only switches between them. Pictures and
 * animations share one row of pages along x, so page numbers run on from the first kind to the
 * second. ShowPage activates one page, moves the camera to it and restarts its timer; Update calls
 * it on a key or when the time is up. Update also counts down the animations, on hidden pages too,
 * and NextState moves them on.
 */
#include "app/Gallery.h"

#include <algorithm>
#include <filesystem>

#include "engine/assets/GameResourceStore.h"
#include "engine/draw/AnimationPlayer.h"
#include "engine/draw/Camera.h"
#include "engine/draw/SpriteRenderer.h"
#include "engine/input/Input.h"
#include "engine/render/Sprite.h"
#include "engine/scene/Fields.h"
#include "engine/scene/Registry.h"
#include "engine/scene/SceneBuild.h"
#include "engine/scene/Template.h"
#include "engine/scene/World.h"
#include "engine/ui/Text.h"

BW_COMPONENT(Gallery);

namespace {

constexpr float kPageWidth = 11.25f, kPageHeight = 20;
// With pages 11.25 wide, a step of 30 leaves 18.75 units free between neighbours.
constexpr float kPageStep = 30;  // world units between page centres

// A label under `parent` (a page, in its world).
engine::GameObject* Label(engine::GameObject* parent, const std::string& text, engine::Vec3 at, int size) {
    engine::GameObject* o = parent->GetWorld()->CreateObject("label", parent);
    o->transform().SetLocalPosition(at);
    auto* t = o->AddComponent<engine::Text>();
    t->text = text;
    t->fontSize = size;
    t->outline = 1;
    t->color = {0.96f, 0.90f, 0.78f, 1};
    t->sortingLayer = 10;
    return o;
}

std::string FileName(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The largest world size of the pictures in a tree, for fitting it to a cell.
float LargestPicture(const engine::GameObject& o) {
    // Takes the longer side of each sprite in the tree and keeps the largest. Local scales and
    // offsets are not counted, and a tree without sprites gives 0, which the caller has to handle
    // before dividing.
    float best = 0;
    if (auto* s = o.GetComponent<engine::SpriteRenderer>(); s && s->sprite)
        best = std::max(s->sprite->WorldWidth(), s->sprite->WorldHeight());
    for (engine::GameObject* c : o.transform().Children()) best = std::max(best, LargestPicture(*c));
    return best;
}

}  // namespace

void Gallery::Fields(engine::FieldVisitor& v) {
    v("pageSeconds", pageSeconds);
    v("columns", columns);
    v("rows", rows);
}

void Gallery::Start() {
    auto* store = dynamic_cast<engine::GameResourceStore*>(gameObject().GetWorld()->Resources());
    // With any other kind of store the gallery stays empty, and Update then returns at once.
    if (!store) return;
    // The top 2 units are kept for the title. The default 5 columns and 8 rows give cells of 2.25
    // by 2.25; both numbers must be at least 1.
    const float cellW = kPageWidth / columns, cellH = (kPageHeight - 2) / rows;
    auto newPage = [&](int index) {
        // The index must be the page's place in pages_, because ShowPage works out the camera's x
        // from that place with the same step.
        engine::GameObject* page = GetWorld()->CreateObject("page" + std::to_string(index), &gameObject());
        page->transform().SetLocalPosition({index * kPageStep, 0, 0});
        pages_.push_back(page);
        return page;
    };
    auto cellAt = [&](int k, int cols, float w, float h) {
        // Cells fill row by row from the top left. Cell 6 of 5 columns, 2.25 by 2.25, is column 1,
        // row 1, with its centre at x -2.25, y 4.625.
        int col = k % cols, row = k / cols;
        return engine::Vec3{-kPageWidth / 2 + (col + 0.5f) * w, kPageHeight / 2 - 2 - (row + 0.5f) * h, 0};
    };

    // Every picture, in path order.
    std::vector<std::string> paths = store->SpritePaths();
    const int perPage = columns * rows;
    engine::GameObject* page = nullptr;
    for (size_t i = 0; i < paths.size(); ++i) {
        const engine::Sprite* sprite = store->LoadSprite(paths[i]);
        if (!sprite) continue;
        // Counts the pictures shown, not the paths, so a picture that fails to load leaves no
        // empty cell. With 40 to a page, the 41st opens a new one.
        int k = pictures_ % perPage;
        if (k == 0) {
            page = newPage(static_cast<int>(pages_.size()));
            // The title is the folder of the page's first picture; later ones on the page may come
            // from another folder.
            titles_.push_back(Label(page, paths[i].substr(0, paths[i].rfind('/')), {0, kPageHeight / 2 - 1, 0}, 30));
        }
        ++pictures_;
        engine::Vec3 at = cellAt(k, columns, cellW, cellH);
        engine::GameObject* o = GetWorld()->CreateObject(paths[i], page);
        o->transform().SetLocalPosition(at + engine::Vec3{0, 0.25f, 0});
        // Makes the longer side 0.8 of the room left above the file name. In a 2.25 cell that is
        // 0.8 * 1.75 = 1.4 units, so a sprite 2.8 long is halved and one 0.7 long is doubled.
        float fit = 0.8f * std::min(cellW, cellH - 0.5f) / std::max(sprite->WorldWidth(), sprite->WorldHeight());
        o->transform().SetLocalScale({fit, fit, 1});
        o->AddComponent<engine::SpriteRenderer>()->sprite = sprite;
        Label(page, FileName(paths[i]), at + engine::Vec3{0, -cellH / 2 + 0.2f, 0}, 11);
    }

    // Every animated object of every template, with only its pictures, texts
    // and animation (no game behaviour), playing its states one after another.
    std::vector<std::string> templates;
    for (const char* folder : {"Prefabs", "Perfab"}) {
        // With the error code, a folder that is missing gives an empty listing instead of an
        // exception.
        std::error_code ec;
        for (auto& f : std::filesystem::directory_iterator(store->Root() / folder, ec))
            if (f.path().extension() == ".json")
                templates.push_back(std::string(folder) + "/" + f.path().stem().string());
    }
    // A directory lists its files in no fixed order; sorting keeps the pages the same from run to
    // run.
    std::sort(templates.begin(), templates.end());
    auto visual = [](const engine::Component& c) {
        const std::string& n = c.TypeName();
        return n == "SpriteRenderer" || n == "AnimationPlayer" || n == "Text";
    };
    const int animCols = 3, animRows = 5;
    const float aw = kPageWidth / animCols, ah = (kPageHeight - 2) / animRows;
    // Counts apart from pictures_, so the animations begin on a fresh page even when the last
    // picture page has room.
    int shown = 0;
    for (const std::string& name : templates) {
        const engine::Template* t = store->LoadTemplate(name);
        if (!t) continue;
        std::vector<const engine::GameObject*> animated;
        std::vector<const engine::GameObject*> stack{&t->Root()};
        while (!stack.empty()) {
            const engine::GameObject* o = stack.back();
            stack.pop_back();
            // Players without states are left out, which lets NextState take a remainder by the
            // number of states. Children are pushed in reverse below, so they come off the stack
            // in their own order.
            if (auto* p = o->GetComponent<engine::AnimationPlayer>(); p && !p->states.empty()) animated.push_back(o);
            for (auto it = o->transform().Children().rbegin(); it != o->transform().Children().rend(); ++it)
                stack.push_back(*it);
        }
        for (const engine::GameObject* src : animated) {
            int k = shown % (animCols * animRows);
            if (k == 0) {
                page = newPage(static_cast<int>(pages_.size()));
                titles_.push_back(Label(page, "动画", {0, kPageHeight / 2 - 1, 0}, 30));
            }
            ++shown;
            engine::Vec3 at = cellAt(k, animCols, aw, ah);
            std::unique_ptr<engine::GameObject> copy = engine::build::CloneTree(*src, visual);
            copy->SetActive(true);
            float size = LargestPicture(*copy);
            // Unlike the pictures, these are only shrunk. The room is 0.75 * 3.0 = 2.25 units, so
            // a size of 4.5 gets 0.5, while a smaller one, or a tree without sprites, keeps scale
            // 1.
            float fit = size > 0 ? std::min(1.0f, 0.75f * std::min(aw, ah - 0.6f) / size) : 1;
            copy->transform().SetLocalPosition(at + engine::Vec3{0, 0.3f, 0});
            copy->transform().SetLocalRotation(0);
            copy->transform().SetLocalScale({fit, fit, 1});
            engine::GameObject* o = gameObject().GetWorld()->Add(std::move(copy), page);
            Animated a;
            a.player = o->GetComponent<engine::AnimationPlayer>();
            a.title = FileName(name) + (src == &t->Root() ? "" : "/" + src->Name());
            a.label = Label(page, a.title, at + engine::Vec3{0, -ah / 2 + 0.25f, 0}, 12);
            // Starts on the last state, so that the first NextState, called once all are built,
            // wraps round to state 0.
            a.state = a.player->states.size() - 1;
            animated_.push_back(std::move(a));
        }
    }
    for (Animated& a : animated_) NextState(a);
    // "图库 3/16 · sprites/enemy": where a page stands among all of them.
    for (size_t i = 0; i < titles_.size(); ++i)
        if (auto* t = titles_[i] ? titles_[i]->GetComponent<engine::Text>() : nullptr)
            t->text = "图库 " + std::to_string(i + 1) + "/" + std::to_string(titles_.size()) + " · " + t->text;
    // ShowPage takes a remainder by the page count, so it must not run without pages.
    if (!pages_.empty()) ShowPage(0);
}

void Gallery::NextState(Animated& a) {
    if (!a.player) return;
    a.state = (a.state + 1) % a.player->states.size();
    const engine::AnimationState& s = a.player->states[a.state];
    // Play comes before CurrentLength is read, so the length is the new state's. A state of 1.2 s
    // that does not loop stays 1.7 s; one of 0.1 s counts as 0.3 and stays 0.8 s.
    a.player->Play(s.name);
    // Looping states show for two seconds, others for their length and a rest.
    a.left = s.loop ? 2.0f : std::max(0.3f, a.player->CurrentLength()) + 0.5f;
    if (auto* t = a.label ? a.label->GetComponent<engine::Text>() : nullptr) t->text = a.title + " · " + s.name;
}

void Gallery::ShowPage(int page) {
    // Any number wraps round, also below 0, where % alone would give a negative result: with 16
    // pages, -1 becomes (-1 + 16) % 16 = 15.
    page_ = (page % PageCount() + PageCount()) % PageCount();
    for (int i = 0; i < PageCount(); ++i)
        if (pages_[i]) pages_[i]->SetActive(i == page_);
    if (engine::Camera* cam = engine::Camera::Main(*GetWorld()))
        cam->transform().SetPosition({page_ * kPageStep, 0, cam->transform().Position().z});
    // A turn by key restarts the time as well, so the new page gets its full stay.
    pageLeft_ = pageSeconds;
}

void Gallery::Update() {
    if (pages_.empty()) return;
    // Unscaled time keeps the pages turning whatever the game's time scale is.
    float dt = time().UnscaledDeltaTime();
    const engine::Input& in = GetWorld()->input();
    if (in.GetKeyDown("right") || in.GetKeyDown("space")) ShowPage(page_ + 1);
    else if (in.GetKeyDown("left")) ShowPage(page_ - 1);
    else if ((pageLeft_ -= dt) <= 0) ShowPage(page_ + 1);
    for (Animated& a : animated_)
        if ((a.left -= dt) <= 0) NextState(a);
}
