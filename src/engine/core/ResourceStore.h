#pragma once
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

class Sprite;     // a picture, defined by the drawing layer
class Template;   // an object template (assets/Prefabs/NAME.json), defined by the object layer
class AudioClip;  // a sound, defined by the audio layer

enum class AssetKind { None, Text, Sprite, Template, Sound };

// Assets addressed as the game names them: a folder prefix and a name, "/"
// as separator, no extension ("Prefabs/JingYan", "UI/SkillIcon/jian").
class ResourceStore {
public:
    virtual ~ResourceStore() = default;
    virtual AssetKind Kind(std::string_view path) const = 0;
    virtual std::optional<std::string> ReadText(std::string_view path) const = 0;
    // Loaded assets stay owned by the store; nullptr when there is none.
    virtual const Sprite* LoadSprite(std::string_view path) = 0;
    virtual const Template* LoadTemplate(std::string_view path) = 0;
    // Sounds are shared with the voices playing them; none by default.
    virtual std::shared_ptr<AudioClip> LoadSound(std::string_view path) {
        (void)path;
        return nullptr;
    }
    // Why the template at a path could not be read ("" when it could, was
    // not tried, or the store does not say).
    virtual std::string TemplateError(std::string_view path) const {
        (void)path;
        return {};
    }
};

// Files under one root folder. A path maps to the first file that exists with
// one of the known extensions: .json and .txt are text (.json under Prefabs/
// and Perfab/ is a template), .png and .svg sprites, .wav and .ogg sounds.
// This store reads text only; the engine's store, built on it, loads
// sprites, templates and sounds.
class FileResourceStore : public ResourceStore {
public:
    explicit FileResourceStore(std::filesystem::path root) : root_(std::move(root)) {}
    const std::filesystem::path& Root() const { return root_; }

    AssetKind Kind(std::string_view path) const override;
    std::optional<std::string> ReadText(std::string_view path) const override;
    const Sprite* LoadSprite(std::string_view) override { return nullptr; }
    const Template* LoadTemplate(std::string_view) override { return nullptr; }

    // The file a path names, with its kind; empty when none exists or the
    // path leaves the root (".." parts, absolute paths).
    std::optional<std::filesystem::path> Find(std::string_view path, AssetKind* kind = nullptr) const;

private:
    std::filesystem::path root_;
};

}  // namespace engine
