/*
 * Resolves an extensionless asset name to a file under the root and reads its text. Kind and
 * ReadText both go through Find, which checks the path's form before it looks at the disk. Nothing
 * is cached, so files that appear or vanish count from the next call on.
 */
#include "engine/core/ResourceStore.h"

#include <fstream>
#include <sstream>

namespace engine {

namespace {
bool IsTemplateFolder(std::string_view path) { return path.starts_with("Prefabs/") || path.starts_with("Perfab/"); }
// Judges the spelling alone: "a/../b" is refused although it stays inside, while "a..b" passes, as
// only a whole part counts.
bool SafeRelative(std::string_view path) {
    if (path.empty() || path.front() == '/') return false;
    for (const auto& part : std::filesystem::path(path))
        if (part == "..") return false;
    return true;
}
}  // namespace

std::optional<std::filesystem::path> FileResourceStore::Find(std::string_view path, AssetKind* kind) const {
    if (!SafeRelative(path)) return std::nullopt;
    struct Ext {
        const char* ext;
        AssetKind kind;
    };
    // The order is the precedence: with both x.json and x.png present, x is a text and the picture
    // is not found.
    static const Ext exts[] = {{".json", AssetKind::Text},  {".txt", AssetKind::Text},  {".png", AssetKind::Sprite},
                               {".svg", AssetKind::Sprite}, {".wav", AssetKind::Sound}, {".ogg", AssetKind::Sound}};
    for (const auto& e : exts) {
        // Appends to the name instead of replacing an extension, so "a.b" becomes "a.b.json".
        std::filesystem::path file = root_ / (std::string(path) + e.ext);
        // With an error code, a failing lookup yields false instead of throwing.
        std::error_code ec;
        if (std::filesystem::is_regular_file(file, ec)) {
            if (kind) {
                *kind = e.kind;
                if (e.kind == AssetKind::Text && IsTemplateFolder(path) && file.extension() == ".json")
                    *kind = AssetKind::Template;
            }
            return file;
        }
    }
    return std::nullopt;
}

AssetKind FileResourceStore::Kind(std::string_view path) const {
    AssetKind kind = AssetKind::None;
    return Find(path, &kind) ? kind : AssetKind::None;
}

std::optional<std::string> FileResourceStore::ReadText(std::string_view path) const {
    AssetKind kind = AssetKind::None;
    auto file = Find(path, &kind);
    if (!file || (kind != AssetKind::Text && kind != AssetKind::Template)) return std::nullopt;
    // Binary mode keeps line ends as stored.
    std::ifstream in(*file, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace engine
