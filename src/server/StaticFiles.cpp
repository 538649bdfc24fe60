/*
 * Turns a request target into an HTTP reply holding a file of one folder. Serve calls Resolve,
 * which decodes and checks the path and has Inside follow symbolic links to the real file; Load
 * then supplies the bytes and their ETag from a cache. The headers follow from the file's name and
 * from whether a gzip twin was found. The cache is the only state that changes after construction,
 * and a mutex guards it, so the const methods may run on several threads.
 */
#include "server/StaticFiles.h"

#include <cctype>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <vector>

namespace server {

namespace fs = std::filesystem;

namespace {

const char* ContentType(const fs::path& file) {
    const std::string ext = file.extension().string();
    if (ext == ".html") return "text/html; charset=utf-8";
    if (ext == ".js") return "text/javascript; charset=utf-8";
    if (ext == ".wasm") return "application/wasm";
    if (ext == ".json") return "application/json";
    if (ext == ".css") return "text/css; charset=utf-8";
    if (ext == ".png") return "image/png";
    if (ext == ".svg") return "image/svg+xml";
    if (ext == ".ico") return "image/x-icon";
    if (ext == ".ttf") return "font/ttf";
    if (ext == ".txt") return "text/plain; charset=utf-8";
    return "application/octet-stream";
}

// "bladewave.0123456789abcdef.wasm": a name that changes with the content.
bool HashedName(const std::string& name) {
    // In the example the dots are at 9 and 26, and 26 - 9 - 1 = 16 digits lie between them. Only
    // lowercase hex counts, and a name without a second dot fails.
    size_t first = name.find('.');
    if (first == std::string::npos) return false;
    size_t second = name.find('.', first + 1);
    if (second == std::string::npos || second - first - 1 != 16) return false;
    for (size_t i = first + 1; i < second; ++i)
        if (!std::isxdigit(static_cast<unsigned char>(name[i])) || std::isupper(static_cast<unsigned char>(name[i])))
            return false;
    return true;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Whether an Accept-Encoding header accepts gzip (a "gzip;q=0" refuses it).
bool AcceptsGzip(std::string_view header) {
    size_t from = 0;
    while (from <= header.size()) {
        size_t end = header.find(',', from);
        std::string_view item =
            header.substr(from, end == std::string_view::npos ? std::string_view::npos : end - from);
        while (!item.empty() && item.front() == ' ') item.remove_prefix(1);
        // With no ';' find gives npos and substr keeps the whole item, so a bare "gzip" works as
        // well as "gzip;q=0.5".
        std::string_view name = item.substr(0, item.find(';'));
        while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
        if (name == "gzip" || name == "*") {
            size_t q = item.find("q=");
            if (q == std::string_view::npos) return true;
            std::string_view v = item.substr(q + 2);
            // Refused only when the weight is nothing but zeros and dots up to its end or a
            // separator. For "0.000" both searches give npos, so it is refused; for "0.5" the
            // first stops at 2, which is less than npos, so gzip is accepted.
            return !(v.starts_with("0") && v.find_first_not_of("0.", 0) >= v.find_first_of(" ;,"));
        }
        if (end == std::string_view::npos) break;
        from = end + 1;
    }
    return false;
}

// A plain search copes with a list of tags and with the weak form W/"...". The etag passed in
// includes its quotes, so part of a longer tag does not match.
bool EtagMatches(std::string_view header, const std::string& etag) {
    if (header.find('*') != std::string_view::npos) return true;
    size_t at = header.find(etag);
    return at != std::string_view::npos;
}

// A short content hash for the ETag (FNV-1a, 64 bits).
std::string Fingerprint(const std::string& data) {
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : data) {
        h ^= c;
        h *= 1099511628211ull;
    }
    std::ostringstream out;
    // The length is part of the tag, so contents of different sizes get different tags even if
    // their hashes agree.
    out << std::hex << h << '-' << data.size();
    return out.str();
}

}  // namespace

StaticFiles::StaticFiles(const fs::path& root) {
    std::error_code ec;
    // Stored in canonical form because Inside compares it, part by part, with canonical file
    // paths.
    root_ = fs::canonical(root, ec);
    if (ec || !fs::is_directory(root_, ec)) throw std::runtime_error("web: not a folder: " + root.string());
}

bool StaticFiles::Serves(std::string_view target) {
    std::string_view path = target.substr(0, target.find('?'));
    // The slash matters: "/vekt/x" is the game's, while "/vektor.js" is a file of the folder.
    return !(path.starts_with("/vekt/") || path == "/vekt" || path == "/healthz" || path == "/metrics");
}

fs::path StaticFiles::Resolve(std::string_view target, bool& refused) const {
    refused = false;
    std::string_view path = target.substr(0, target.find_first_of("?#"));
    if (!path.starts_with('/')) {
        refused = true;
        return {};
    }
    // Decode the segments one by one: an encoded slash or backslash, a NUL,
    // a broken escape, "." or ".." or a hidden name, or an empty segment
    // (a doubled slash) ends the request.
    std::vector<std::string> segments;
    std::string segment;
    // Ends the current segment, or returns false if it is empty or starts with a dot. It sees
    // decoded text, so "%2e%2e" is caught just like "..".
    auto close = [&]() {
        if (segment.empty() || segment.front() == '.') return false;
        segments.push_back(segment);
        segment.clear();
        return true;
    };
    for (size_t i = 1; i < path.size(); ++i) {
        char c = path[i];
        if (c == '/') {
            if (!close()) {
                refused = true;
                return {};
            }
            continue;
        }
        if (c == '%') {
            // Both digits must lie within the path; a cut-off escape such as "%4" at the end gives
            // -1 and is refused.
            int hi = i + 2 < path.size() ? HexValue(path[i + 1]) : -1;
            int lo = i + 2 < path.size() ? HexValue(path[i + 2]) : -1;
            if (hi < 0 || lo < 0) {
                refused = true;
                return {};
            }
            c = static_cast<char>(hi * 16 + lo);
            i += 2;
            // Checked after decoding: "%2f" gives 2 * 16 + 15 = 47, a slash, which would otherwise
            // slip a separator into a segment.
            if (c == '/' || c == '\\' || c == '\0') {
                refused = true;
                return {};
            }
        } else if (c == '\\') {
            refused = true;
            return {};
        }
        segment += c;
    }
    if (segment.empty() && segments.empty()) segment = "index.html";  // "/" is the page
    // The last segment has no slash after it to close it. A trailing slash, as in "/img/", leaves
    // it empty and is refused.
    if (segment.empty() || !close()) {
        refused = true;
        return {};
    }
    fs::path file = root_;
    for (const auto& s : segments) file /= s;
    std::error_code ec;
    if (!fs::exists(file, ec)) return {};  // missing (a dangling link too)
    fs::path real = Inside(file);
    // A folder is no page (404); a file whose real place lies outside is refused.
    if (real.empty()) refused = !fs::is_directory(file, ec);
    return real;
}

fs::path StaticFiles::Inside(const fs::path& file) const {
    // A symbolic link may point anywhere: the real place must lie inside the folder.
    std::error_code ec;
    fs::path real = fs::canonical(file, ec);
    if (ec || !fs::is_regular_file(real, ec)) return {};
    // Compares whole path components, not characters: with the root /srv/web, the file /srv/web2/a
    // stops at "web" and is outside. Reaching the root's end means that all its components
    // matched.
    auto [rootEnd, realAt] = std::mismatch(root_.begin(), root_.end(), real.begin(), real.end());
    (void)realAt;
    return rootEnd == root_.end() ? real : fs::path{};
}

std::shared_ptr<const StaticFiles::File> StaticFiles::Load(const fs::path& file) const {
    std::error_code ec;
    // Time and size are taken before the bytes are read. If the file changes in between, the entry
    // keeps the old values, so the next call sees a difference and reads again.
    auto mtime = fs::last_write_time(file, ec);
    uintmax_t size = ec ? 0 : fs::file_size(file, ec);
    if (ec) return nullptr;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = cache_.find(file);
        if (it != cache_.end() && it->second->mtime == mtime && it->second->size == size) return it->second;
    }
    // Read without the lock, so a slow disk does not hold up other requests. Two threads may load
    // the same file at once; the later one replaces the entry, and replies already holding the old
    // bytes keep them alive.
    std::ifstream in(file, std::ios::binary);
    if (!in) return nullptr;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    auto loaded = std::make_shared<File>();
    loaded->mtime = mtime;
    loaded->size = size;
    loaded->data = std::make_shared<const std::string>(bytes.str());
    loaded->etag = "\"" + Fingerprint(*loaded->data) + "\"";
    std::lock_guard<std::mutex> lock(mutex_);
    cache_[file] = loaded;
    return loaded;
}

HttpReply StaticFiles::Serve(std::string_view target, std::string_view accept_encoding,
                             std::string_view if_none_match) const {
    bool refused = false;
    fs::path file = Resolve(target, refused);
    if (refused) return HttpReply{403, "forbidden\n", "text/plain; charset=utf-8"};
    if (file.empty()) return HttpReply{404, "not found\n", "text/plain; charset=utf-8"};

    HttpReply reply;
    // Taken from the file itself, not from its ".gz" twin, so compressed script is still sent as
    // script.
    reply.content_type = ContentType(file);
    const std::string name = file.filename().string();
    reply.cache_control = HashedName(name) ? "public, max-age=31536000, immutable" : "no-cache";
    std::shared_ptr<const File> body;
    bool gzip = false;
    if (AcceptsGzip(accept_encoding)) {
        // The twin goes through Inside as well, since it could be a link out of the folder. If it
        // is missing or cannot be loaded, the plain file is sent.
        fs::path twin = Inside(fs::path(file.string() + ".gz"));
        if (!twin.empty()) body = Load(twin);
        gzip = body != nullptr;
    }
    if (!body) body = Load(file);
    // The file may have vanished since Resolve found it.
    if (!body) return HttpReply{404, "not found\n", "text/plain; charset=utf-8"};
    // Set before the 304 check so that both answers carry them. The tag belongs to the bytes
    // chosen, plain or gzip, and Vary keeps caches from giving one form to a client that asked for
    // the other.
    reply.headers = {{"ETag", body->etag}, {"Vary", "Accept-Encoding"}};
    if (gzip) reply.headers.emplace_back("Content-Encoding", "gzip");
    if (!if_none_match.empty() && EtagMatches(if_none_match, body->etag)) {
        reply.status = 304;
        return reply;
    }
    // The reply shares the cached string instead of copying it.
    reply.shared_body = body->data;
    return reply;
}

}  // namespace server
