#pragma once
#include <cstdint>
#include <string>
#include <tuple>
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
    // Each kind built in place (which also spares GCC a false alarm about
    // moving a variant).
    HttpParams& Add(std::string key, int32_t value) { return Put<int32_t>(std::move(key), value); }
    HttpParams& Add(std::string key, int64_t value) { return Put<int64_t>(std::move(key), value); }
    HttpParams& Add(std::string key, std::string value) { return Put<std::string>(std::move(key), std::move(value)); }
    // Plain string literals are strings, not bytes or booleans.
    HttpParams& Add(std::string key, const char* value) { return Put<std::string>(std::move(key), value); }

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
    template <class T, class V>
    HttpParams& Put(std::string key, V&& value) {
        entries_.emplace_back(std::piecewise_construct, std::forward_as_tuple(std::move(key)),
                              std::forward_as_tuple(std::in_place_type<T>, std::forward<V>(value)));
        return *this;
    }
    std::vector<Entry> entries_;
};
