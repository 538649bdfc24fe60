// The sixteen tables read from texts held in memory: what the game's start
// and the server's start spend on them, without the disk.
#include <benchmark/benchmark.h>

#include <map>
#include <string>

#include "data/ConfigTables.h"
#include "data/TableJson.h"
#include "engine/core/ResourceStore.h"

namespace {

// The assets' tables read once from disk, then served from memory.
class MemoryTables : public engine::ResourceStore {
public:
    MemoryTables() {
        engine::FileResourceStore disk(BW_BENCH_ASSETS);
        ConfigTables names;
        names.ForEach([&](const char* name, auto&) {
            std::string path = std::string("tables/") + name;
            if (auto text = disk.ReadText(path)) texts_[path] = *text;
        });
    }
    size_t Bytes() const {
        size_t n = 0;
        for (const auto& [path, text] : texts_) n += text.size();
        return n;
    }
    engine::AssetKind Kind(std::string_view path) const override {
        return texts_.count(std::string(path)) ? engine::AssetKind::Text : engine::AssetKind::None;
    }
    std::optional<std::string> ReadText(std::string_view path) const override {
        auto it = texts_.find(std::string(path));
        if (it == texts_.end()) return std::nullopt;
        return it->second;
    }
    const engine::Sprite* LoadSprite(std::string_view) override { return nullptr; }
    const engine::Template* LoadTemplate(std::string_view) override { return nullptr; }

    const std::map<std::string, std::string>& Texts() const { return texts_; }

private:
    std::map<std::string, std::string> texts_;
};

// Every table parsed and read into its records, as the loader does.
void ReadAllTables(benchmark::State& state) {
    MemoryTables store;
    if (store.Texts().size() != 16) {
        state.SkipWithError("the sixteen tables were not found under the assets");
        return;
    }
    for (auto _ : state) {
        ConfigTables tables;
        std::vector<std::string> errors;
        bool sound = ConfigTables::Read(store, "tables/", tables, errors);
        benchmark::DoNotOptimize(sound);
        if (!sound) {
            state.SkipWithError("a table did not read");
            return;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * store.Bytes()));
}
BENCHMARK(ReadAllTables)->Unit(benchmark::kMillisecond);

// The JSON parse alone, with the check for keys given twice: the share of
// the above that is text, not records.
void ParseAllTables(benchmark::State& state) {
    MemoryTables store;
    for (auto _ : state) {
        for (const auto& [path, text] : store.Texts()) {
            nlohmann::json j;
            std::string error;
            benchmark::DoNotOptimize(ParseJsonText(text, j, error));
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * store.Bytes()));
}
BENCHMARK(ParseAllTables)->Unit(benchmark::kMillisecond);

// nlohmann's own parse with no checks, for scale.
void PlainParseAllTables(benchmark::State& state) {
    MemoryTables store;
    for (auto _ : state) {
        for (const auto& [path, text] : store.Texts()) benchmark::DoNotOptimize(nlohmann::json::parse(text));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * store.Bytes()));
}
BENCHMARK(PlainParseAllTables)->Unit(benchmark::kMillisecond);

}  // namespace
