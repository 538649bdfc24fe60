#pragma once
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

// A small map from an integer key to a value that keeps its keys in
// first-insertion order. The game walks these maps in that order, addresses
// entries by position (the k-th key and its value) and pairs two maps filled
// together position by position. Keys are never removed one by one.
//
//   OrderedMap<RecordList<SkillUp>> queues;
//   queues.Add(3, {});            // false, and no change, when 3 is already a key
//   queues[1].push_back(step);    // [] adds a default value at the end when the key is new
//   for (auto& [skillid, steps] : queues) ...   // in first-insertion order
//   queues.KeyAt(0); queues.ValueAt(0);         // by position
//   if (auto* steps = queues.Find(5)) ...       // nullptr when 5 is no key
//
// The maps hold a handful of keys (skills, weapons, attribute lines), so a
// plain walk finds a key as fast as any index would.
template <class V>
class OrderedMap {
public:
    using Entry = std::pair<const int32_t, V>;
    using iterator = typename std::vector<Entry>::iterator;
    using const_iterator = typename std::vector<Entry>::const_iterator;

    // Adds the key at the end. Refuses a key already present: returns false
    // and leaves its value as it is.
    bool Add(int32_t key, V value) {
        if (Find(key)) return false;
        entries_.emplace_back(key, std::move(value));
        return true;
    }

    bool ContainsKey(int32_t key) const { return Find(key) != nullptr; }

    V* Find(int32_t key) {
        for (auto& e : entries_)
            if (e.first == key) return &e.second;
        return nullptr;
    }
    const V* Find(int32_t key) const {
        for (const auto& e : entries_)
            if (e.first == key) return &e.second;
        return nullptr;
    }

    // The value under `key`; a new key gets a default value, added at the end.
    // Assigning to an existing key keeps its position.
    V& operator[](int32_t key) {
        if (V* v = Find(key)) return *v;
        entries_.emplace_back(key, V{});
        return entries_.back().second;
    }

    // The value under `key`, or `fallback` when the key is absent (nothing is added).
    V Get(int32_t key, V fallback = V{}) const {
        const V* v = Find(key);
        return v ? *v : fallback;
    }

    // By position, 0 .. size() - 1.
    int32_t KeyAt(size_t index) const { return entries_.at(index).first; }
    V& ValueAt(size_t index) { return entries_.at(index).second; }
    const V& ValueAt(size_t index) const { return entries_.at(index).second; }

    std::vector<int32_t> Keys() const {
        std::vector<int32_t> keys;
        keys.reserve(entries_.size());
        for (const auto& e : entries_) keys.push_back(e.first);
        return keys;
    }

    size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    void clear() { entries_.clear(); }

    iterator begin() { return entries_.begin(); }
    iterator end() { return entries_.end(); }
    const_iterator begin() const { return entries_.begin(); }
    const_iterator end() const { return entries_.end(); }

private:
    std::vector<Entry> entries_;
};
