// bladewave-server as a process: killed during writes it loses nothing it
// answered, and several processes on one PostgreSQL serve the same accounts.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <atomic>
#include <fstream>
#include <map>
#include <mutex>
#include <thread>

#include "data/ConfigTables.h"
#include "engine/core/ResourceStore.h"
#include "support/HttpClient.h"
#include "support/ServerProcess.h"
#include "support/TempDir.h"
#include "support/TestServer.h"

namespace {

// Settings for a rich new account, so that writes can go on for a while:
// six clients write to it flat out, far past a player's per-account limit.
std::string WriteConfig(const TempDir& dir) {
    std::string path = dir.File("server.json");
    // The temporary stream closes at the end of this statement, so the file is complete before a
    // server reads it. The balances here are the starting points for the sums checked below, and
    // weapon_infusion_souls is the step size that the infusion count divides by.
    std::ofstream(path) << R"({
        "threads": 4,
        "limits": {"writes_per_second": 0},
        "rules": {"weapon_infusion_souls": 100},
        "new_account": {"role": {"Gold": 100000000, "LingHun": 100000000, "LingShi": 10, "CurChapterLv": 1},
                        "fragments": 1000000}
    })";
    return path;
}

nlohmann::json LoginOn(uint16_t port, const std::string& account) {
    // Uses a client of its own. Each login replaces the account's earlier session, so credentials
    // from an older reply stop working.
    HttpClient c(port);
    return c.Get("/vekt/login?channel=0&version=1.0&platform=PC&account=" + account + "&device=").json;
}

// Expects success to be a string. A login reply carries a boolean there, on which value() would
// throw, so logins are checked with value("success", false) instead.
bool Ok(const HttpResult& r) { return r.json.value("success", std::string()) == "success"; }

}  // namespace

TEST(ProcessTest, AServerKilledDuringWritesLosesNothingItAnswered) {
    TempDir dir;
    const std::string config = WriteConfig(dir);
    // Both processes of this test get the same arguments, so the second opens the database file
    // the first was killed on.
    const std::vector<std::string> args = {
        "--config", config, "--db", "sqlite:" + dir.File("accounts.db"), "--tables", BW_ASSETS_DIR "/tables"};
    engine::FileResourceStore store(BW_ASSETS_DIR "/tables");
    ConfigTables tables;
    std::vector<std::string> errors;
    ASSERT_TRUE(ConfigTables::Read(store, "", tables, errors));
    std::vector<int> items;
    for (const auto& i : tables.ItemJson.data) items.push_back(i->ID);

    // The highest level each write's reply reported, by what it raised.
    std::mutex mutex;
    // Keys look like attr3 or skill203.1, the latter for slot 1 of skill 203. The check after the
    // restart takes them apart by position, so the two places must keep the same format.
    std::map<std::string, int> answered;
    std::atomic<int> replies{0};
    {
        // This block ends the first server and its writers before the second process opens the
        // same file.
        ServerProcess server(args);
        nlohmann::json login = LoginOn(server.Port(), "durable");
        ASSERT_EQ(login.value("success", false), true);
        std::atomic<bool> stop{false};
        std::vector<std::thread> writers;
        for (int t = 0; t < 6; ++t)
            writers.emplace_back([&, t] {
                HttpClient c(server.Port());
                for (int i = 0; !stop; ++i) {
                    if (t < 2) {
                        // Threads 0 and 1 both cycle through attributes 1 to 5, one step apart, so
                        // they compete for the same account and often the same attribute.
                        int attr = 1 + (i + t) % 5;
                        HttpResult r = c.Get("/vekt/liantixiuling?" + Credentials(login, "id=" + std::to_string(attr)));
                        // Status 0 is taken as no reply at all, which ends the thread. That write
                        // is not recorded, since the server never answered it.
                        if (r.status == 0) return;
                        if (!Ok(r)) continue;
                        std::lock_guard<std::mutex> lock(mutex);
                        int& lv = answered["attr" + std::to_string(attr)];
                        // Two threads can take the mutex in another order than the server made the
                        // writes. If level 8 is recorded before level 7, the maximum keeps the 8.
                        lv = std::max(lv, r.json["level"].get<int>());
                    } else {
                        // Steps of 7 spread the four threads over the items. With 8 items, thread
                        // 2 would visit indexes 2, 1 and 0 in its first three rounds.
                        int item = items[static_cast<size_t>(i * 7 + t) % items.size()];
                        HttpResult r = c.Get("/vekt/updateskill?" + Credentials(login, "id=" + std::to_string(item)));
                        if (r.status == 0) return;
                        if (!Ok(r)) continue;
                        std::lock_guard<std::mutex> lock(mutex);
                        const auto& skill = r.json["skill"];
                        // The reply lists every slot of the skill, so all of them are recorded,
                        // not just the one this write raised.
                        for (size_t slot = 0; slot < skill["prop"].size(); ++slot) {
                            int& lv =
                                answered["skill" + std::to_string(skill["id"].get<int>()) + "." + std::to_string(slot)];
                            lv = std::max(lv, skill["prop"][slot].get<int>());
                        }
                    }
                    ++replies;
                }
            });
        while (replies < 1000) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // SIGKILL can't be caught, so the server gets no chance to finish or flush anything. The
        // writers are still running at this point, which puts the kill among live writes.
        int status = server.Signal(SIGKILL);
        EXPECT_TRUE(WIFSIGNALED(status));
        // Set only after the kill; stopping the writers earlier would leave the server idle when
        // it dies. Most of them end on a missing reply, and this flag ends the rest.
        stop = true;
        for (auto& w : writers) w.join();
    }
    ASSERT_GE(replies, 1000);

    ServerProcess again(args);
    // This login opens the session for the reads below and also reports the gold that is left.
    nlohmann::json login = LoginOn(again.Port(), "durable");
    ASSERT_EQ(login.value("success", false), true);
    HttpClient c(again.Port());
    auto levels = c.Get("/vekt/curliantixiuling?" + Credentials(login)).json["data"];
    auto skills = c.Get("/vekt/curskill?" + Credentials(login)).json;
    for (const auto& [what, level] : answered) {
        int stored = 0;
        if (what.rfind("attr", 0) == 0) {
            // Attribute ids start at 1 and the array at 0, so attr3 is read from index 2.
            stored = levels[std::stoi(what.substr(4)) - 1].get<int>();
        } else {
            // stoi stops at the dot, so skill203.1 gives id 203, and the text after the dot gives
            // slot 1.
            int id = std::stoi(what.substr(5));
            size_t slot = std::stoul(what.substr(what.find('.') + 1));
            for (const auto& s : skills["skill"])
                if (s["id"] == id) stored = s["prop"][slot].get<int>();
        }
        // Stored levels may be higher than answered ones: a write can be kept although the kill
        // cut off its reply. Lower would mean an answered write was lost.
        EXPECT_GE(stored, level) << what << " was answered at level " << level;
    }
    // Whatever was stored was paid for, exactly: gold by the attribute levels, fragments by the ranks.
    int64_t gold_spent = 0;
    // Adds up the cost of each level from 2 to the stored one, as level 1 is the free start. An
    // attribute at level 4 is charged for rows 2, 3 and 4. Using stored rather than answered
    // levels also covers writes whose replies were lost.
    for (size_t a = 0; a < levels.size(); ++a)
        for (const auto& r : tables.CharUpgradeJson.data)
            if (r->id == static_cast<int>(a + 1) && r->level >= 2 && r->level <= levels[a].get<int>())
                gold_spent += r->cost;
    // Exact equality catches both halves of a torn write: gold taken without a level, or a level
    // given without payment.
    EXPECT_EQ(login["role_data"]["Gold"].get<int64_t>(), 100000000 - gold_spent);
    std::map<int, int> rank_cost;
    for (const auto& r : tables.SkillRankJson.data) rank_cost[r->level] = r->cost;
    int64_t fragments_spent = 0, fragments_left = 0;
    // Every slot is paid for on its own. A slot at rank 3 costs rank_cost[2] plus rank_cost[3],
    // and one at rank 1 costs nothing.
    for (const auto& s : skills["skill"])
        for (const auto& rank : s["prop"])
            for (int lv = 2; lv <= rank.get<int>(); ++lv) fragments_spent += rank_cost[lv];
    for (const auto& f : skills["fragments"]) fragments_left += f["num"].get<int64_t>();
    // Each item began with 1,000,000 fragments, so what is left plus what was spent must come to
    // that number times the item count.
    EXPECT_EQ(fragments_left + fragments_spent, int64_t{1000000} * static_cast<int64_t>(items.size()));
}

TEST(ProcessTest, ServersOnOnePostgresqlShareAccountsAndSessions) {
    TempDir dir;
    std::string why;
    auto url = FreshDatabase("postgresql", dir.Path().string(), why);
    // Without a PostgreSQL to run on there is nothing to share, so the test is skipped with the
    // reason given.
    if (!url) GTEST_SKIP() << "PostgreSQL is not installed: " << why;
    const std::string config = WriteConfig(dir);
    const std::vector<std::string> args = {"--config", config, "--db", *url, "--tables", BW_ASSETS_DIR "/tables"};
    // Two processes with one database URL; they have nothing else in common, so all agreement
    // between them has to come from the database.
    ServerProcess one(args), two(args);

    nlohmann::json login = LoginOn(one.Port(), "roamer");
    ASSERT_EQ(login.value("success", false), true);
    HttpClient a(one.Port()), b(two.Port());
    // A session opened on one works on the other, and a change made on one shows on the other.
    HttpResult up = b.Get("/vekt/liantixiuling?" + Credentials(login, "id=1"));
    ASSERT_TRUE(Ok(up)) << up.body;
    EXPECT_EQ(a.Get("/vekt/curliantixiuling?" + Credentials(login)).json["data"][0], up.json["level"]);

    // Upgrades sent to both at once are each paid once.
    std::atomic<int> paid{0};
    std::vector<std::thread> pool;
    // Eight threads with ten tries each make 80 infusions, odd threads on one server and even
    // threads on the other. Only accepted ones count as paid.
    for (int t = 0; t < 8; ++t)
        pool.emplace_back([&, t] {
            HttpClient c(t % 2 ? one.Port() : two.Port());
            for (int i = 0; i < 10; ++i)
                if (Ok(c.Get("/vekt/weapon?" + Credentials(login, "id=1")))) ++paid;
        });
    for (auto& t : pool) t.join();
    // Read before the next login, because that login makes these credentials invalid.
    auto weapon = a.Get("/vekt/curweapon?" + Credentials(login)).json["data"][0];
    nlohmann::json relog = LoginOn(two.Port(), "roamer");
    // 80 infusions are more than weapon 1 can take: it ends at its last level,
    // every level paid once, in steps of at most 100 souls.
    engine::FileResourceStore store(BW_ASSETS_DIR "/tables");
    ConfigTables tables;
    std::vector<std::string> errors;
    ASSERT_TRUE(ConfigTables::Read(store, "", tables, errors));
    int levels = 0, souls = 0, steps = 0;
    for (const auto& w : tables.WeaponJson.data)
        if (w->id == 1) {
            ++levels;
            // The weapon starts at its first level, so that row costs nothing. Later rows are
            // rounded up to whole infusions: 250 souls would take (250 + 99) / 100 = 3 steps, the
            // last one paying only the remaining 50.
            if (levels >= 2) {
                souls += w->linghun;
                steps += (w->linghun + 99) / 100;
            }
        }
    // With 80 steps or more the tries might not reach the last level, and the figures below would
    // prove nothing.
    ASSERT_LT(steps, 80);
    EXPECT_EQ(weapon["lvl"], levels);
    EXPECT_EQ(weapon["exp"], 0);
    // If both servers accepted the same step, more infusions would be answered as paid than the
    // levels need.
    EXPECT_EQ(paid, steps);
    EXPECT_EQ(relog["role_data"]["LingHun"], 100000000 - souls);
    EXPECT_EQ(a.Get("/vekt/curweapon?" + Credentials(relog)).json["data"][1]["unlock"], true);

    // The login on the second server replaced the session everywhere.
    EXPECT_EQ(a.Get("/vekt/curweapon?" + Credentials(login)).json.value("code", ""), "bad_session");
    EXPECT_TRUE(Ok(a.Get("/vekt/curweapon?" + Credentials(relog))));

    // A stop request ends a server cleanly.
    int status = one.Signal(SIGTERM);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_TRUE(Ok(b.Get("/vekt/curweapon?" + Credentials(relog))));
}

TEST(ProcessTest, BadStartingPointsAreNamedAndEndTheProgram) {
    TempDir dir;
    // Valid JSON with a key the settings don't know, so the message has to give the key's path
    // rather than a syntax error.
    std::ofstream(dir.File("broken.json")) << R"({"sesion": {}})";
    struct Case {
        std::string args;
        const char* says;
    };
    const Case cases[] = {
        {"--db nosuch:thing", "unknown database URL"},
        {"--listen localhost", "HOST:PORT"},
        {"--listen 256.1.1.1:80", "not an IP address"},
        {"--tables " + dir.File("none"), "cannot be read"},
        {"--config " + dir.File("broken.json"), "root.sesion"},
        {"--threads 0", "--threads"},
        {"--frobnicate", "unknown option"},
    };
    for (const auto& c : cases) {
        std::string log = dir.File("stderr.txt");
        // A usable database comes first and the case's own arguments after it, so the first case
        // gives --db twice and the later value must be the one refused.
        std::string cmd = std::string(BW_SERVER_BINARY) + " --db sqlite:" + dir.File("a.db") + " " + c.args +
                          " > /dev/null 2> " + log;
        // Waits for the program to end. The exit must be a normal one with a nonzero status, not
        // death by a signal.
        int status = std::system(cmd.c_str());
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 0) << c.args;
        // The shell empties the log for every case, so the text read here is from this run alone.
        std::ifstream in(log);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_NE(text.find(c.says), std::string::npos) << c.args << ": " << text;
    }
}

// The server as started from its command line runs its verifiers and pays a
// verified win; it stops cleanly with them running.
TEST(ProcessTest, TheServerVerifiesARecordWithItsOwnVerifiers) {
    TempDir dir;
    const std::string config = dir.File("server.json");
    // The raw string is closed around BW_FAKE_VERIFIER and reopened, so the macro must be a string
    // literal; the compiler joins the three pieces into one JSON text.
    std::ofstream(config) << R"({"threads": 2, "verify": {"workers": 2, "program": ")" BW_FAKE_VERIFIER R"("}})";
    ServerProcess server(
        {"--config", config, "--db", "sqlite:" + dir.File("accounts.db"), "--tables", BW_ASSETS_DIR "/tables"});
    nlohmann::json login = LoginOn(server.Port(), "proven");
    HttpClient c(server.Port());
    // With verification on, a bare claim of a pass is refused. The win has to come through a
    // ticket and a record instead.
    EXPECT_EQ(c.Get("/vekt/levelpassed?" + Credentials(login, "level=2")).json.value("code", ""), "record_required");
    HttpResult ticket = c.Get("/vekt/battleticket?" + Credentials(login, "level=2"));
    ASSERT_TRUE(Ok(ticket)) << ticket.body;
    // The record repeats the seed issued with the ticket, so it belongs to this battle and can't
    // be written before the ticket is fetched.
    const std::string record = "win " + ticket.json["seed"].get<std::string>() + " 2 5";
    // Content-Length is taken from the record itself and must match it, or the server would read
    // too little or wait for more.
    std::string reply = HttpClient::Raw(
        server.Port(), "POST /vekt/levelpassedrecord?" +
                           Credentials(login, "level=2&ticket=" + ticket.json["ticket"].get<std::string>()) +
                           " HTTP/1.1\r\nHost: x\r\nConnection: close\r\nContent-Length: " +
                           std::to_string(record.size()) + "\r\n\r\n" + record);
    EXPECT_NE(reply.find("\"CurChapterLv\":2"), std::string::npos) << reply;
    int status = server.Signal(SIGTERM);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}
