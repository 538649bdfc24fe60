#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace server {

// The parameters of one request target ("/path?a=1&b=x"), parsed strictly:
// every pair is key=value, keys are unique, escapes (%XX) are well formed,
// and keys and values decode to valid UTF-8 without control characters.
// The game client sends its values unescaped; decoding them is the identity.
class Query {
public:
    static constexpr size_t kMaxParams = 16;

    // Splits a request target into path and parameters. Returns nothing and
    // sets `error` to a short code when the target is malformed.
    static std::optional<Query> Parse(std::string_view target, std::string& error);

    const std::string& Path() const { return path_; }
    const std::vector<std::pair<std::string, std::string>>& Params() const { return params_; }

    // The value of `key`, or nothing when it was not sent.
    const std::string* Find(std::string_view key) const;

    // A decimal integer: an optional "-" and digits, nothing else, in [lo, hi].
    static std::optional<int64_t> ParseInteger(std::string_view text, int64_t lo, int64_t hi);

    // Text that is valid UTF-8 and holds no control character.
    static bool IsCleanText(std::string_view text);

private:
    std::string path_;
    std::vector<std::pair<std::string, std::string>> params_;
};

}  // namespace server
