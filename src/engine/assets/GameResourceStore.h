#pragma once
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/ResourceStore.h"

namespace engine {

class AudioClip;

// The game's resource store over assets/: text, sprites (PNG, SVG),
// templates (Prefabs/ and Perfab/ JSON) and sounds. Each asset is read once
// and kept; a missing or broken asset gives nothing and one log line.
// A picture's pivot, pixels per unit and nine-slice border come from
// sprites/sprites.json when it lists the picture:
//   {"UI/SkillIcon/jian": {"pivot": [0.5, 0], "ppu": 64, "border": [12, 0, 12, 0]}}
class GameResourceStore : public FileResourceStore {
public:
    explicit GameResourceStore(std::filesystem::path root);
    ~GameResourceStore() override;

    const Sprite* LoadSprite(std::string_view path) override;
    const Template* LoadTemplate(std::string_view path) override;
    std::shared_ptr<AudioClip> LoadSound(std::string_view path) override;
    std::string TemplateError(std::string_view path) const override;
    // The path a loaded sprite came from ("" when it is not one of ours).
    std::string PathOf(const Sprite* sprite) const;

    // Every sprite resource path under the root (PNG and SVG files), sorted.
    std::vector<std::string> SpritePaths() const;

private:
    struct SpriteInfo {
        float pivotX = 0.5f, pivotY = 0.5f, ppu = 0;
        float border[4] = {0, 0, 0, 0};
    };
    void ReadSpriteInfo();
    bool infoRead_ = false;
    std::map<std::string, SpriteInfo, std::less<>> info_;
    std::map<std::string, std::unique_ptr<Sprite>, std::less<>> sprites_;
    std::map<std::string, std::unique_ptr<Template>, std::less<>> templates_;
    std::map<std::string, std::string, std::less<>> templateErrors_;
    std::map<std::string, std::shared_ptr<AudioClip>, std::less<>> sounds_;
};

}  // namespace engine
