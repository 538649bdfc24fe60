/*
 * Turns a raw request target into a decoded path and a list of unique key/value pairs, or into a
 * short error code. Parse cuts the text at "?", "&" and "=" first and only then passes each piece
 * through Unescape and IsCleanText, so an escaped separator stays data. Find serves both the
 * duplicate check in Parse and later lookups. ParseInteger stands apart: it turns a text into a
 * number within the caller's bounds.
 */
#include "server/Query.h"

#include <charconv>

namespace server {

namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Decodes %XX escapes; "+" stays a plus sign (the client never encodes a space).
bool Unescape(std::string_view in, std::string& out) {
    out.clear();
    out.reserve(in.size());
    for (size_t i = 0; i < in.size(); ++i) {
        char c = in[i];
        if (c != '%') {
            out.push_back(c);
            continue;
        }
        // An escape needs two characters after the "%": "%4" at the end of the text fails here,
        // before in[i + 2] could read past it.
        if (i + 2 >= in.size()) return false;
        int hi = HexDigit(in[i + 1]), lo = HexDigit(in[i + 2]);
        if (hi < 0 || lo < 0) return false;
        out.push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
    }
    return true;
}

}  // namespace

bool Query::IsCleanText(std::string_view s) {
    size_t i = 0;
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            if (c < 0x20 || c == 0x7f) return false;
            ++i;
            continue;
        }
        size_t len;
        uint32_t cp;
        // The lead byte gives the length and the top bits of the code point, and each following
        // byte adds six more. C3 A9 gives 3, then 3 * 64 + 41 = 233, which is U+00E9.
        if ((c & 0xE0) == 0xC0) {
            len = 2;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            len = 3;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            len = 4;
            cp = c & 0x07;
        } else return false;
        if (i + len > s.size()) return false;
        for (size_t k = 1; k < len; ++k) {
            unsigned char cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Overlong forms, surrogates and values past the last code point.
        if ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000)) return false;
        if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        // C1 control characters.
        if (cp >= 0x80 && cp <= 0x9F) return false;
        i += len;
    }
    return true;
}

std::optional<int64_t> Query::ParseInteger(std::string_view text, int64_t lo, int64_t hi) {
    // Twenty characters hold the longest int64_t, "-9223372036854775808". Twenty digits without a
    // sign can still overflow, which from_chars reports below.
    if (text.empty() || text.size() > 20) return std::nullopt;
    size_t start = text[0] == '-' ? 1 : 0;
    if (start == text.size()) return std::nullopt;
    for (size_t i = start; i < text.size(); ++i)
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
    int64_t v = 0;
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || ptr != text.data() + text.size()) return std::nullopt;
    if (v < lo || v > hi) return std::nullopt;
    return v;
}

std::optional<Query> Query::Parse(std::string_view target, std::string& error) {
    Query q;
    size_t mark = target.find('?');
    std::string_view path = target.substr(0, mark);
    if (path.empty() || path[0] != '/') {
        error = "bad_target";
        return std::nullopt;
    }
    if (!Unescape(path, q.path_) || !IsCleanText(q.path_)) {
        error = "bad_target";
        return std::nullopt;
    }
    if (mark == std::string_view::npos) return q;
    std::string_view rest = target.substr(mark + 1);
    if (rest.empty()) return q;  // "path?" with nothing after it
    while (true) {
        size_t amp = rest.find('&');
        std::string_view pair = rest.substr(0, amp);
        size_t eq = pair.find('=');
        // A trailing "&" leaves an empty pair and is refused, as is "=x"; "a=" passes with an
        // empty value, and "a=b=c" gives the value "b=c".
        if (pair.empty() || eq == std::string_view::npos || eq == 0) {
            error = "bad_query";
            return std::nullopt;
        }
        std::string key, value;
        if (!Unescape(pair.substr(0, eq), key) || !Unescape(pair.substr(eq + 1), value) || !IsCleanText(key) ||
            !IsCleanText(value)) {
            error = "bad_query";
            return std::nullopt;
        }
        // Compares decoded keys, so "a=1&%61=2" is a duplicate. This runs before the count, so a
        // repeated key in seventeenth place reports duplicate_parameter.
        if (q.Find(key)) {
            error = "duplicate_parameter";
            return std::nullopt;
        }
        if (q.params_.size() == kMaxParams) {
            error = "too_many_parameters";
            return std::nullopt;
        }
        q.params_.emplace_back(std::move(key), std::move(value));
        if (amp == std::string_view::npos) break;
        rest = rest.substr(amp + 1);
    }
    return q;
}

// The pointer leads into params_, so it must not outlive this Query.
const std::string* Query::Find(std::string_view key) const {
    for (const auto& [k, v] : params_)
        if (k == key) return &v;
    return nullptr;
}

}  // namespace server
