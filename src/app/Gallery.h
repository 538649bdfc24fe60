#pragma once
#include <string>
#include <vector>

#include "engine/core/Handle.h"
#include "engine/scene/Component.h"

namespace engine {
class AnimationPlayer;
class GameObject;
}  // namespace engine

// The gallery scene: every picture under assets laid out in pages, then
// every animation of every template playing its states in turn. A page
// stays `pageSeconds` seconds; the left and right keys turn pages by hand.
class Gallery : public engine::Component {
public:
    float pageSeconds = 4;
    int columns = 5;
    int rows = 8;

    void Fields(engine::FieldVisitor& v) override;
    void Start() override;
    void Update() override;

    int PageCount() const { return static_cast<int>(pages_.size()); }
    int Page() const { return page_; }
    int PictureCount() const { return pictures_; }
    int AnimationCount() const { return static_cast<int>(animated_.size()); }

private:
    struct Animated {
        engine::Handle<engine::AnimationPlayer> player;
        engine::Handle<engine::GameObject> label;
        std::string title;
        size_t state = 0;
        float left = 0;
    };
    void ShowPage(int page);
    void NextState(Animated& a);

    std::vector<engine::Handle<engine::GameObject>> pages_;
    std::vector<engine::Handle<engine::GameObject>> titles_;
    std::vector<Animated> animated_;
    engine::Handle<engine::GameObject> title_;
    int page_ = 0;
    int pictures_ = 0;
    float pageLeft_ = 0;
};
