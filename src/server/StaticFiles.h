#pragma once
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "server/RequestHandler.h"

namespace server {

// The browser build's page, served from one folder next to the game's
// endpoints, so that the page and the game speak to the same origin. Every
// path but the game's (/vekt/…, /healthz, /metrics) is a file of the folder:
// "/" is index.html. Names carrying a content hash ("bladewave.<16 hex>.wasm")
// are cached by the browser for a year; the rest revalidate by ETag. A gzip
// twin ("NAME.gz") is sent when the browser accepts gzip. A path that would
// leave the folder (".." or "." segments, encoded slashes, empty segments,
// hidden names, a symbolic link pointing out) is refused with 403.
class StaticFiles {
public:
    // Throws std::runtime_error when `root` is not a readable folder.
    explicit StaticFiles(const std::filesystem::path& root);

    // Whether `target` is the folder's to answer rather than the game's.
    static bool Serves(std::string_view target);

    HttpReply Serve(std::string_view target, std::string_view accept_encoding, std::string_view if_none_match) const;

    const std::filesystem::path& Root() const { return root_; }

    // The file of the folder that `target` names, or empty when it names none
    // or leaves the folder (`refused` then says which).
    std::filesystem::path Resolve(std::string_view target, bool& refused) const;

private:
    // The real place of `file` when it is a regular file inside the folder; empty otherwise.
    std::filesystem::path Inside(const std::filesystem::path& file) const;

    struct File {
        std::filesystem::file_time_type mtime;
        uintmax_t size = 0;
        std::shared_ptr<const std::string> data;
        std::string etag;
    };
    // The file's bytes, read again when it has changed on disk.
    std::shared_ptr<const File> Load(const std::filesystem::path& file) const;

    std::filesystem::path root_;
    mutable std::mutex mutex_;
    mutable std::map<std::filesystem::path, std::shared_ptr<const File>> cache_;
};

}  // namespace server
