// bladewave-verify: plays recorded battles again and says whether each was
// won. The game server runs a pool of these and feeds them jobs; people and
// tests use the one-shot form.
//
//   bladewave-verify --serve [--assets DIR] [--server-config FILE]
//       stdin, per job: one line of JSON
//       {"job":N,"seed":"S","level":C,"start":{...},"record_bytes":B}
//       then exactly B bytes of the record; stdout, per job, one line:
//       {"job":N,"verdict":"win","kills":K,"hero_level":L,"seconds":X,"frames":F,"hash":"<16 hex>"}
//       or {"job":N,"verdict":"refused","code":"...","detail":"..."}.
//       A header that is not such JSON: {"job":-1,"verdict":"refused","code":"bad_job"}, exit 2.
//       End of input: exit 0.
//   bladewave-verify --record FILE --seed S --level C [--start FILE] [--assets DIR] [--server-config FILE]
//
// It links no window, sound or font library: the battle runs headless.
#include <charconv>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "data/ConfigTables.h"
#include "engine/assets/GameResourceStore.h"
#include "engine/core/Log.h"
#include "sim/Replay.h"
#include "sim/SimProfile.h"

namespace {

// Fails only when the file can't be opened, and then leaves `out` as it was; an empty file is a
// success with empty text. Binary mode keeps the bytes of a record exact.
bool ReadText(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), {});
    return true;
}

// Takes plain decimal digits only. 20 is the length of the largest 64-bit value,
// 18446744073709551615; a 20-digit number above it is refused through `ec`, and "12x" because
// `end` stops before the x. `seed` may already be written when this returns false, so use it only
// after true.
bool ParseSeed(const std::string& s, uint64_t& seed) {
    if (s.empty() || s.size() > 20) return false;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), seed);
    return ec == std::errc() && end == s.data() + s.size();
}

std::string Verdict(int64_t job, const ReplayResult& r) {
    nlohmann::json j;
    j["job"] = job;
    if (r.win) {
        char hash[17];
        // 16 digits and the terminator fill the 17 bytes; 0x2a becomes "000000000000002a". It is
        // sent as text because a JSON reader that holds numbers as doubles would lose bits beyond
        // 2^53.
        std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(r.hash));
        j["verdict"] = "win";
        j["kills"] = r.kills;
        j["hero_level"] = r.heroLevel;
        j["seconds"] = r.seconds;
        j["frames"] = r.frames;
        j["hash"] = hash;
    } else {
        j["verdict"] = "refused";
        j["code"] = r.code;
        j["detail"] = r.detail;
    }
    // The indent of -1 keeps the object on one line, which the line protocol depends on. With
    // `replace`, bytes in `detail` that are not valid UTF-8 are substituted, where the default
    // handler would throw.
    return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Relies on a new ReplayResult not being a win, since Verdict chooses its branch by `win` alone.
ReplayResult Refused(std::string code, std::string detail) {
    ReplayResult r;
    r.code = std::move(code);
    r.detail = std::move(detail);
    return r;
}

// What stays loaded between jobs. main fills `tables` first and then `base`, which is built from
// them; Play reads both and puts its changes into a job of its own, so one start state does not
// carry over to the next job. The store is held by reference and must outlive this.
struct Verifier {
    engine::GameResourceStore& store;
    ConfigTables tables;
    SimProfile base;

    ReplayResult Play(uint64_t seed, int32_t level, const std::string& startText, std::vector<uint8_t> record) {
        ReplayJob job;
        job.seed = seed;
        job.level = level;
        job.tables = &tables;
        job.record = std::move(record);
        std::string error;
        // Empty text means no start state was given, and the new account is used. A header with
        // "start":{} arrives here as the text "{}" and goes through Read, which changes nothing in
        // the base.
        if (startText.empty()) job.start = base;
        else if (!SimProfile::Read(startText, "start", tables, base, job.start, error))
            return Refused("bad_job", "the start state: " + error);
        return ReplayBattle(store, job);
    }
};

int Usage() {
    std::cerr << "usage: bladewave-verify --serve [--assets DIR] [--server-config FILE]\n"
                 "       bladewave-verify --record FILE --seed S --level C [--start FILE] [--assets DIR] "
                 "[--server-config FILE]\n";
    return 2;
}

// Handles one job at a time, in the order they arrive. A bad header ends the process: without a
// usable record_bytes there is no telling where the next header begins. Each reply ends with
// std::endl, whose flush lets a caller waiting on the pipe see it at once.
int Serve(Verifier& v) {
    const size_t maxBytes = RecordLimits{}.maxBytes;
    std::string line;
    while (std::getline(std::cin, line)) {
        int64_t job = -1;
        uint64_t seed = 0;
        int32_t level = 0;
        int64_t size = -1;
        std::string start;
        try {
            const nlohmann::json h = nlohmann::json::parse(line);
            job = h.at("job").get<int64_t>();
            if (!ParseSeed(h.at("seed").get<std::string>(), seed)) throw std::runtime_error("seed");
            level = h.at("level").get<int32_t>();
            size = h.at("record_bytes").get<int64_t>();
            // Must come before the unsigned comparison below, where -1 would turn into the largest
            // 64-bit number.
            if (size < 0) throw std::runtime_error("record_bytes");
            if (h.contains("start")) {
                if (!h["start"].is_object()) throw std::runtime_error("start");
                start = h["start"].dump();
            }
        } catch (const std::exception&) {
            std::cout << R"({"job":-1,"verdict":"refused","code":"bad_job"})" << std::endl;
            return 2;
        }
        // The bytes are read whole (or skipped, when too many) so the next job's line follows.
        std::vector<uint8_t> record;
        // Decided before the buffer is sized, so a header can't ask for more memory than the limit
        // allows.
        bool tooLarge = static_cast<uint64_t>(size) > maxBytes;
        if (!tooLarge) record.resize(static_cast<size_t>(size));
        int64_t left = size;
        char skip[4096];
        while (left > 0) {
            // An accepted record is read in one piece. One that is too large passes through the
            // small buffer: 10000 bytes go as 4096, 4096 and 1808. A size of 0 skips the loop.
            const std::streamsize n = tooLarge ? std::min<int64_t>(left, sizeof skip) : left;
            std::cin.read(tooLarge ? skip : reinterpret_cast<char*>(record.data() + (size - left)), n);
            // The input ended inside a record, so no further job can follow.
            if (std::cin.gcount() != n) {
                std::cout << R"({"job":-1,"verdict":"refused","code":"bad_job"})" << std::endl;
                return 2;
            }
            left -= n;
        }
        // Unlike a bad header, an oversized record is an ordinary refusal under its own job
        // number, and the loop goes on.
        const ReplayResult r =
            tooLarge ? Refused("record_too_large", std::to_string(size) + " bytes, at most " + std::to_string(maxBytes))
                     : v.Play(seed, level, start, std::move(record));
        std::cout << Verdict(job, r) << std::endl;
    }
    return 0;
}

}  // namespace

// Exit codes: 0 for a win or the end of the served input, 1 for a file or table that can't be
// read, 2 for a bad command line or job stream, 3 for a refused record.
int main(int argc, char** argv) {
    std::string assets = BW_DEFAULT_ASSETS, serverConfig = BW_DEFAULT_SERVER_CONFIG;
    std::string recordFile, startFile, seedText;
    int32_t level = 0;
    bool serve = false, haveLevel = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Takes the next argument and moves `i` past it. When a flag comes last it returns false,
        // so the chain below falls through to Usage; the empty branches have done their work in
        // the condition.
        auto value = [&](std::string& out) {
            if (i + 1 >= argc) return false;
            out = argv[++i];
            return true;
        };
        std::string v;
        if (a == "--serve") serve = true;
        else if (a == "--assets" && value(assets)) {
        } else if (a == "--server-config" && value(serverConfig)) {
        } else if (a == "--record" && value(recordFile)) {
        } else if (a == "--start" && value(startFile)) {
        } else if (a == "--seed" && value(seedText)) {
        } else if (a == "--level" && value(v)) {
            auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), level);
            if (ec != std::errc() || end != v.data() + v.size()) return Usage();
            haveLevel = true;
        } else return Usage();
    }
    // Exactly one of the two modes must be chosen: the sides are equal when both --serve and
    // --record are given, and when neither is.
    if (serve == !recordFile.empty()) return Usage();

    // The game's log would mix with the verdicts: it goes to stderr, and only when asked for.
    const bool log = std::getenv("BW_VERIFY_LOG") != nullptr;
    engine::SetLogSink(log ? engine::LogSink([](std::string_view line) { std::cerr << line << "\n"; })
                           : engine::LogSink([](std::string_view) {}));
    engine::GameResourceStore store(assets);
    Verifier v{store, {}, {}};
    std::vector<std::string> errors;
    if (!ConfigTables::Read(store, "tables/", v.tables, errors)) {
        for (const auto& e : errors) std::cerr << "bladewave-verify: " << e << "\n";
        return 1;
    }
    std::string text, error;
    // ReadText sets no error text, so an empty `error` below means that the file could not be
    // opened.
    if (!ReadText(serverConfig, text) || !SimProfile::NewAccount(v.tables, text, v.base, error)) {
        std::cerr << "bladewave-verify: " << serverConfig << ": " << (error.empty() ? "cannot be read" : error) << "\n";
        return 1;
    }
    if (serve) return Serve(v);

    uint64_t seed = 0;
    // Checked only here because served jobs bring their own seed and level. A missing --seed
    // leaves the text empty, which ParseSeed refuses.
    if (!ParseSeed(seedText, seed) || !haveLevel) return Usage();
    std::string recordText, start;
    if (!ReadText(recordFile, recordText)) {
        std::cerr << "bladewave-verify: " << recordFile << ": cannot be read\n";
        return 1;
    }
    if (!startFile.empty() && !ReadText(startFile, start)) {
        std::cerr << "bladewave-verify: " << startFile << ": cannot be read\n";
        return 1;
    }
    const ReplayResult r = v.Play(seed, level, start, std::vector<uint8_t>(recordText.begin(), recordText.end()));
    std::cout << Verdict(0, r) << std::endl;
    return r.win ? 0 : 3;
}
