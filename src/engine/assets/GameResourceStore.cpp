/*
 * Loads the game's assets on demand and caches them by resource path, in one map per kind. A load
 * looks in its map first, then finds and reads the file, and stores the outcome even when it is
 * null, so a failed path is neither read nor logged again. Sprites also pass through the settings
 * table that ReadSpriteInfo fills before the first picture is read. The store owns its sprites and
 * templates and hands out plain pointers, while sounds are shared.
 */
#include "engine/assets/GameResourceStore.h"

#include <algorithm>

#include "engine/audio/AudioClip.h"
#include "engine/core/Log.h"
#include "engine/render/Sprite.h"
#include "engine/scene/Fields.h"
#include "engine/scene/Template.h"

namespace engine {

GameResourceStore::GameResourceStore(std::filesystem::path root) : FileResourceStore(std::move(root)) {}
// Defined here, where the includes make Sprite and Template complete types, as destroying the
// unique_ptr maps requires.
GameResourceStore::~GameResourceStore() = default;

const Sprite* GameResourceStore::LoadSprite(std::string_view path) {
    auto it = sprites_.find(path);
    if (it != sprites_.end()) return it->second.get();
    std::unique_ptr<Sprite> sprite;
    AssetKind kind = AssetKind::None;
    if (auto file = Find(path, &kind); file && kind == AssetKind::Sprite) {
        ReadSpriteInfo();
        std::string error;
        sprite = Sprite::LoadFile(*file, &error);
        if (sprite) {
            // Only listed pictures are rebuilt; the others keep the pivot, scale and borders that
            // LoadFile gave them.
            if (auto in = info_.find(path); in != info_.end()) {
                const SpriteInfo& i = in->second;
                auto tex = sprite->TexturePtr();
                sprite = std::make_unique<Sprite>(tex, sprite->Region(), i.pivotX, i.pivotY, i.ppu);
                sprite->SetBorders({i.border[0], i.border[1], i.border[2], i.border[3]});
            }
            // Set after the rebuild, which makes a new Sprite object and would drop a name given
            // earlier.
            sprite->name = std::string(path);
        } else {
            Log("cannot read the picture " + std::string(path) + ": " + error);
        }
    }
    const Sprite* p = sprite.get();
    sprites_.emplace(std::string(path), std::move(sprite));
    return p;
}

const Template* GameResourceStore::LoadTemplate(std::string_view path) {
    auto it = templates_.find(path);
    if (it != templates_.end()) return it->second.get();
    std::unique_ptr<Template> t;
    // A path of another kind leaves t null without a log line or a stored error.
    if (Kind(path) == AssetKind::Template) {
        if (auto text = ReadText(path)) {
            try {
                t = Template::Parse(*text, std::string(path), this);
            } catch (const LoadError& e) {
                Log(e.what());
                // Kept for TemplateError, since later calls return the cached null and never reach
                // the parser again.
                templateErrors_[std::string(path)] = e.what();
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

void GameResourceStore::ReadSpriteInfo() {
    if (infoRead_) return;
    // Set before reading, so a missing or broken file is tried once, not again for every sprite.
    infoRead_ = true;
    auto text = FileResourceStore::ReadText("sprites/sprites");
    if (!text) return;
    try {
        Json doc = Json::parse(*text);
        for (auto it = doc.begin(); it != doc.end(); ++it) {
            const Json& e = it.value();
            // Starts from the defaults, so a pivot that is not an array of two keeps 0.5, 0.5.
            SpriteInfo i;
            if (e.contains("pivot") && e["pivot"].is_array() && e["pivot"].size() == 2) {
                i.pivotX = e["pivot"][0].get<float>();
                i.pivotY = e["pivot"][1].get<float>();
            }
            i.ppu = e.value("ppu", 0.0f);
            if (e.contains("border") && e["border"].is_array() && e["border"].size() == 4)
                for (int k = 0; k < 4; ++k) i.border[k] = e["border"][k].get<float>();
            info_[it.key()] = i;
        }
    } catch (const std::exception& e) {
        Log(std::string("sprites/sprites.json cannot be read: ") + e.what());
        // One bad value drops the whole table, including entries already read, so no half-read
        // settings are applied.
        info_.clear();
    }
}

std::vector<std::string> GameResourceStore::SpritePaths() const {
    std::vector<std::string> out;
    std::error_code ec;
    // The error_code forms end the walk on a missing or unreadable directory instead of throwing.
    for (auto it = std::filesystem::recursive_directory_iterator(Root(), ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        if (!it->is_regular_file()) continue;
        auto ext = it->path().extension();
        if (ext != ".png" && ext != ".svg") continue;
        auto rel = std::filesystem::relative(it->path(), Root(), ec);
        rel.replace_extension();
        out.push_back(rel.generic_string());
    }
    std::sort(out.begin(), out.end());
    // A PNG and an SVG of the same name give the same path once the extension is gone: UI/a.png
    // and UI/a.svg both become UI/a. unique removes only neighbours, so the sort must come first.
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

std::string GameResourceStore::TemplateError(std::string_view path) const {
    auto it = templateErrors_.find(path);
    return it == templateErrors_.end() ? std::string() : it->second;
}

// Searches the cache by address, in time linear in the paths asked for so far.
std::string GameResourceStore::PathOf(const Sprite* sprite) const {
    for (const auto& [path, s] : sprites_)
        if (s.get() == sprite) return path;
    return std::string();
}

}  // namespace engine
