#pragma once
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "engine/ResourceStore.h"

namespace engine {

class AudioClip;

// The game's resource store over assets/: text, sprites (PNG, SVG),
// templates (Prefabs/ and Perfab/ JSON) and sounds. Each asset is read once
// and kept; a missing or broken asset gives nothing and one log line.
class GameResourceStore : public FileResourceStore {
public:
    explicit GameResourceStore(std::filesystem::path root);
    ~GameResourceStore() override;

    const Sprite* LoadSprite(std::string_view path) override;
    const Template* LoadTemplate(std::string_view path) override;
    std::shared_ptr<AudioClip> LoadSound(std::string_view path);

    // The path a loaded sprite came from ("" when it is not one of ours).
    std::string PathOf(const Sprite* sprite) const;

private:
    std::map<std::string, std::unique_ptr<Sprite>, std::less<>> sprites_;
    std::map<std::string, std::unique_ptr<Template>, std::less<>> templates_;
    std::map<std::string, std::shared_ptr<AudioClip>, std::less<>> sounds_;
};

}  // namespace engine
