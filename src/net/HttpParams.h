#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <variant>
#include <vector>

// One parameter value: a 32-bit or 64-bit integer, a string, or bytes (bytes
// are meant for form uploads).
using HttpValue = std::variant<int32_t, int64_t, std::string, std::vector<uint8_t>>;

// The named parameters of one request, kept in the order they were added:
// that order is the order of the query string and of the form fields.
class HttpParams {
public:
    using Entry = std::pair<std::string, HttpValue>;

    HttpParams() = default;
    HttpParams(std::initializer_list<Entry> entries) : entries_(entries) {}

    // Adds an entry at the end. Keys are not checked for repeats: the
    // callers build each dictionary fresh and add every key once.
    HttpParams& Add(std::string key, HttpValue value) {
        entries_.emplace_back(std::move(key), std::move(value));
        return *this;
    }
    // Plain string literals are strings, not bytes or booleans.
    HttpParams& Add(std::string key, const char* value) { return Add(std::move(key), HttpValue(std::string(value))); }

    const std::vector<Entry>& Entries() const { return entries_; }
    bool Empty() const { return entries_.empty(); }
    size_t Count() const { return entries_.size(); }

    // The first value under `key`, or nullptr.
    const HttpValue* Find(const std::string& key) const {
        for (const auto& e : entries_)
            if (e.first == key) return &e.second;
        return nullptr;
    }

private:
    std::vector<Entry> entries_;
};
