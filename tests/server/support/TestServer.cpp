/*
 * Assembles the server's parts inside the test process around fixed data. TestTables and
 * TestConfig supply small known numbers and FreshDatabase a URL; the TestServer constructor then
 * wires rules, database, metrics, storage pool, limits and verifier together before the HTTP
 * server starts. The parts are handed references and pointers to one another and to the members,
 * so the order of building and stopping matters.
 */
#include "TestServer.h"

#include "PgTestCluster.h"
#include "server/Api.h"
#include "server/Setup.h"

namespace {

// The tables hold their rows by shared pointer, so each finished row is moved to the heap.
template <class T>
std::shared_ptr<T> Make(T value) {
    return std::make_shared<T>(std::move(value));
}

}  // namespace

ConfigTables TestTables() {
    ConfigTables t;
    // Indexed by level - 1: level 2 takes attr1[1], which is 100.
    const int32_t attr1[] = {0, 100, 150};
    for (int lv = 1; lv <= 3; ++lv) {
        CharUpgrade r;
        r.id = 1;
        r.level = lv;
        r.cost = attr1[lv - 1];
        t.CharUpgradeJson.data.push_back(Make(r));
    }
    for (int lv = 1; lv <= 30; ++lv) {
        CharUpgrade r;
        r.id = 2;
        r.level = lv;
        r.cost = lv == 1 ? 0 : 30;
        t.CharUpgradeJson.data.push_back(Make(r));
    }
    const int32_t w1[] = {0, 100, 150};
    for (int lv = 1; lv <= 3; ++lv) {
        Weapon w;
        w.id = 1;
        w.level = lv;
        w.linghun = w1[lv - 1];
        t.WeaponJson.data.push_back(Make(w));
    }
    for (int id = 2; id <= 3; ++id)
        for (int lv = 1; lv <= 2; ++lv) {
            Weapon w;
            w.id = id;
            w.level = lv;
            w.linghun = lv == 1 ? 0 : 200;
            t.WeaponJson.data.push_back(Make(w));
        }
    const int32_t ranks[] = {0, 5, 8, 12};
    for (int lv = 1; lv <= 4; ++lv) {
        SkillRank r;
        r.level = lv;
        r.cost = ranks[lv - 1];
        t.SkillRankJson.data.push_back(Make(r));
    }
    for (int32_t id : {103, 101, 102, 104, 201, 202, 203, 204}) {
        Item i;
        i.ID = id;
        // Integer division takes the skill from the ID: 103 gives 1, 204 gives 2.
        i.skill = id / 100;
        t.ItemJson.data.push_back(Make(i));
    }
    // Achievements: kills (type 1), chapters (type 2), chest draws (type 5).
    struct Step {
        int32_t type, rank, cishu, chapter;
    };
    for (Step st : {Step{1, 1, 5, 0}, Step{1, 2, 12, 0}, Step{2, 1, 0, 1}, Step{2, 2, 0, 2}, Step{5, 1, 1, 0}}) {
        ChengJiu r;
        // The ID packs type and rank, so type 1 rank 2 becomes 102. Steps of type 2 set chapter
        // and leave cishu at 0; the others do the reverse.
        r.ID = st.type * 100 + st.rank;
        r.leixing = st.type;
        r.rank = st.rank;
        r.cishu = st.cishu;
        r.chapter = st.chapter;
        t.ChengJiuJson.data.push_back(Make(r));
    }
    // Three waves of four enemies: a battle has at most 12 kills.
    for (int w = 1; w <= 3; ++w) {
        RushEnemy r;
        r.wave = w;
        r.enemy = 4;
        t.RushEnemyJson.data.push_back(Make(r));
    }
    for (int c = 1; c <= 3; ++c) {
        Chapter ch;
        ch.chapter = c;
        ch.wave = c;
        t.ChapterJson.data.push_back(Make(ch));
    }
    return t;
}

server::Config TestConfig() {
    server::Config c;
    c.new_account_role.Gold = 500;
    c.new_account_role.LingShi = 200;
    c.new_account_role.LingHun = 0;
    c.new_account_role.CurChapterLv = 1;
    c.new_account_role.BaseHp = 800;
    c.new_account_role.BaseSpeed = 1.2f;
    c.highest_chapter = {100, 300, 250, 5};
    c.earlier_chapter = {30, 100, 100, 1};
    c.skill_max_rank = 3;
    c.weapon_infusion_souls = 100;
    c.session_lifetime_seconds = 3600;
    c.read_timeout_seconds = 2;
    c.write_timeout_seconds = 2;
    c.storage_workers = 4;  // many test servers share one PostgreSQL
    // The TestServer constructor builds a verifier pool whatever this flag says.
    c.verify_enabled = false;
    c.verify_program = BW_FAKE_VERIFIER;
    c.verify_workers = 2;
    return c;
}

TestServer::TestServer(const std::string& db_url, server::Config config, int threads, ConfigTables tables)
    : config_(std::move(config)), tables_(std::move(tables)), now_ms_(server::Api::SystemClock()) {
    // Uses the members, because the parameters were moved from in the initialiser list.
    rules_ = std::make_unique<server::GameRules>(tables_, config_);
    db_ = server::AccountDatabase::Open(db_url, server::StorageOptionsOf(config_));
    // Must exist before the two pools and the HTTP options, which take a pointer to its counters.
    metrics_ = std::make_unique<server::Metrics>(threads);
    pool_ = std::make_unique<server::StoragePool>(*db_, server::PoolOptionsOf(config_), &metrics_->counters);
    limits_ = server::LimitsOf(config_);
    verifier_ = std::make_unique<server::VerifierPool>(server::VerifierOptionsOf(config_, BW_FAKE_VERIFIER),
                                                       &metrics_->counters);
    server::HttpOptions http = server::HttpOptionsOf(config_, &metrics_->counters);
    // These override what the config gave. Port 0 lets the system pick a free port, so several
    // servers can run side by side.
    http.host = "127.0.0.1";
    http.port = 0;
    http.threads = threads;
    // Each call makes a new Api for the given loop, while the pool, limits, rules, metrics and
    // verifier are shared by them all. Their clock reads now_ms_, which stands still until
    // AdvanceClock moves it, so a test can pass a time limit without waiting.
    http_ = std::make_unique<server::HttpServer>(http, [this](int loop) {
        auto api = std::make_unique<server::Api>(*pool_, *limits_, *rules_, config_, *metrics_, loop,
                                                 [this] { return now_ms_.load(); });
        api->UseVerifier(verifier_.get());
        return api;
    });
    http_->Start();
}

TestServer::~TestServer() {
    // The HTTP server goes first because its Api objects use the verifier and the pool.
    http_->Stop();
    verifier_->Stop();
    pool_->Stop();
}

// Any kind other than sqlite and memory, even a misspelt one, goes to PostgreSQL, the only branch
// that can return nothing and set why.
std::optional<std::string> FreshDatabase(const std::string& kind, const std::string& dir, std::string& why) {
    if (kind == "sqlite") return "sqlite:" + dir + "/accounts.db";
    if (kind == "memory") return std::string("memory:");
    return PgTestCluster::NewDatabase(why);
}
