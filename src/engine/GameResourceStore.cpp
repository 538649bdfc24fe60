/*
 * Loads sprites, templates and sounds by path, each kind with its own cache. A load looks in the
 * cache first, then checks the asset's kind, reads it and stores the result, even when that is
 * null. A failed path is therefore neither read nor logged again for the life of the store.
 */
#include "engine/GameResourceStore.h"

#include "engine/AudioClip.h"
#include "engine/Fields.h"
#include "engine/Log.h"
#include "engine/Sprite.h"
#include "engine/Template.h"

namespace engine {

GameResourceStore::GameResourceStore(std::filesystem::path root) : FileResourceStore(std::move(root)) {}
// Defined here, where Sprite and Template are complete, as the maps of unique_ptr need that to
// delete them.
GameResourceStore::~GameResourceStore() = default;

const Sprite* GameResourceStore::LoadSprite(std::string_view path) {
    auto it = sprites_.find(path);
    if (it != sprites_.end()) return it->second.get();
    std::unique_ptr<Sprite> sprite;
    AssetKind kind = AssetKind::None;
    if (auto file = Find(path, &kind); file && kind == AssetKind::Sprite) {
        std::string error;
        sprite = Sprite::LoadFile(*file, &error);
        if (sprite) sprite->name = std::string(path);
        else Log("cannot read the picture " + std::string(path) + ": " + error);
    }
    // Taken before the move empties the unique_ptr. The pointer stays good as long as the store,
    // which never erases an entry.
    const Sprite* p = sprite.get();
    sprites_.emplace(std::string(path), std::move(sprite));
    return p;
}

const Template* GameResourceStore::LoadTemplate(std::string_view path) {
    auto it = templates_.find(path);
    if (it != templates_.end()) return it->second.get();
    std::unique_ptr<Template> t;
    if (Kind(path) == AssetKind::Template) {
        if (auto text = ReadText(path)) {
            try {
                t = Template::Parse(*text, std::string(path), this);
            } catch (const LoadError& e) {
                // A template that does not parse is logged and cached as null rather than passing
                // the exception to the caller.
                Log(e.what());
            }
        }
    }
    const Template* p = t.get();
    templates_.emplace(std::string(path), std::move(t));
    return p;
}

std::shared_ptr<AudioClip> GameResourceStore::LoadSound(std::string_view path) {
    auto it = sounds_.find(path);
    if (it != sounds_.end()) return it->second;
    std::shared_ptr<AudioClip> clip;
    AssetKind kind = AssetKind::None;
    if (auto file = Find(path, &kind); file && kind == AssetKind::Sound) {
        std::string error;
        clip = AudioClip::LoadFile(*file, &error);
        if (clip) clip->name = std::string(path);
        else Log("cannot read the sound " + std::string(path) + ": " + error);
    }
    sounds_.emplace(std::string(path), clip);
    return clip;
}

// Searches every loaded sprite by address, so its cost grows with the cache.
std::string GameResourceStore::PathOf(const Sprite* sprite) const {
    for (const auto& [path, s] : sprites_)
        if (s.get() == sprite) return path;
    return std::string();
}

}  // namespace engine
