// The storage interface behaves the same on every database.
#include <gtest/gtest.h>

#include <cfloat>
#include <functional>
#include <future>
#include <map>
#include <thread>

#include "server/AccountDatabase.h"
#include "server/Metrics.h"
#include "server/Migrations.h"
#include "server/PostgresConnection.h"
#include "server/SqliteConnection.h"
#include "server/StoragePool.h"
#include "support/TempDir.h"
#include "support/TestServer.h"

using server::AccountStore;
using server::AccountTx;
using Mode = server::AccountStore::Mode;

// Checks that accounts, sessions, counters, ledgers and transactions behave alike on the
// in-memory, SQLite and PostgreSQL stores, with each test run once per store name. SetUp gives a
// test its own fresh database and one connection, store_. Tests write in one Run and read back in
// a later one. The callback's return value decides the outcome: true keeps the changes, false
// drops them. Later tests go below Run, to raw SQL connections for migrations, and above it, to
// the worker pool and to groups that share one commit.
class StorageTest : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        std::string why;
        url_ = FreshDatabase(GetParam(), dir_.Path().string(), why);
        // The skip returns from SetUp with db_ and store_ still null. GoogleTest then leaves out
        // the test body, so no test has to check them.
        if (!url_) GTEST_SKIP() << "PostgreSQL is not installed: " << why;
        db_ = server::AccountDatabase::Open(*url_, {});
        store_ = db_->Connect();
    }
    // Commits the account in a transaction of its own, so that later Runs and other connections
    // can see it. value() throws when CreateAccount returns nothing, as it does for a device that
    // already has an account, so a test must give a new name at each call.
    int32_t NewAccount(const std::string& device) {
        int32_t uid = 0;
        store_->Run(Mode::Write, [&](AccountTx& tx) {
            uid = tx.CreateAccount(device, "PC", RoleBaseData{}, 1).value();
            return true;
        });
        return uid;
    }
    // Declaration order matters: members are destroyed from the last to the first, so the
    // connection goes before the database it came from, and both go before the directory.
    TempDir dir_;
    std::optional<std::string> url_;
    std::unique_ptr<server::AccountDatabase> db_;
    std::unique_ptr<AccountStore> store_;
};

TEST_P(StorageTest, AccountsRecordsRoundTrip) {
    RoleBaseData role;
    // The largest int32: a column or conversion that loses a bit or the sign would show here.
    role.Gold = 2147483647;
    role.LingShi = 7;
    role.BaseSpeed = 1.2f;
    role.BaseCrt = 0.1f;
    // The extremes of a normal float, compared exactly further down. A store that passed them
    // through text with six digits would fail: 3.40282e+38 reads back as a different float from
    // FLT_MAX.
    role.EnemyAttackSpeed = FLT_MAX;
    role.BaseMiss = FLT_MIN;
    int32_t uid = 0;
    store_->Run(Mode::Write, [&](AccountTx& tx) {
        EXPECT_FALSE(tx.FindAccount("dev"));
        uid = tx.CreateAccount("dev", "PC", role, 100).value();
        // The duplicate must come back as an empty result and not as a failed statement.
        // PostgreSQL aborts a transaction after an error, and the puts below still have to succeed
        // in this one.
        EXPECT_FALSE(tx.CreateAccount("dev", "Android", role, 100)) << "a device has one account";
        // The first number is past the 32-bit range, so the time has to be kept in 64 bits from
        // end to end.
        tx.PutSession(uid, {"hash", 1797000000123, 1797003600});
        // Attribute 2 is put before 1 and then put again. The read must give {1, 3}, {2, 6}:
        // ordered by id, with the later value in place of 5 and no second row.
        tx.PutAttribute(uid, 2, 5);
        tx.PutAttribute(uid, 1, 3);
        tx.PutAttribute(uid, 2, 6);
        // The fields are unlock, used, level, id and exp, so this is weapon 9 at level 4 with 70
        // exp. It goes in before weapon 2, yet must be read back after it.
        tx.PutWeapon(uid, WeaponInfo{true, false, 4, 9, 70});
        tx.PutWeapon(uid, WeaponInfo{false, true, 1, 2, 0});
        tx.PutSkill(uid, SkillItem{5, {1, 2, 3, 4}});
        // The same skill id again replaces the whole list of values: one skill remains, with 9
        // where 3 was.
        tx.PutSkill(uid, SkillItem{5, {1, 2, 9, 4}});
        tx.PutFragment(uid, FragmentsItem{301, 12});
        // A count of 0 is a row like another and must be read back. Only counts below 0 are
        // refused.
        tx.PutFragment(uid, FragmentsItem{101, 0});
        return true;
    });
    // Another connection sees all of it once it is committed.
    auto other = db_->Connect();
    // Results are carried out of the callback because ASSERT macros return void and so can't be
    // used in a lambda that returns bool. The checks then run after the transaction has ended.
    std::optional<int32_t> found;
    std::optional<RoleBaseData> r, missing_role;
    std::optional<server::SessionRecord> s, missing_session;
    std::vector<std::pair<int32_t, int32_t>> attributes;
    std::vector<WeaponInfo> w;
    std::vector<SkillItem> sk;
    std::vector<FragmentsItem> f;
    other->Run(Mode::Read, [&](AccountTx& tx) {
        found = tx.FindAccount("dev");
        r = tx.GetRole(uid);
        s = tx.GetSession(uid);
        attributes = tx.GetAttributes(uid);
        w = tx.GetWeapons(uid);
        sk = tx.GetSkills(uid);
        f = tx.GetFragments(uid);
        // The database holds a single account, so uid + 1 is nobody's. Reading it must give an
        // empty optional, not an exception or a default role.
        missing_role = tx.GetRole(uid + 1);
        missing_session = tx.GetSession(uid + 1);
        return true;
    });
    EXPECT_EQ(found, uid);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->Gold, 2147483647);
    EXPECT_EQ(r->LingShi, 7);
    EXPECT_EQ(r->BaseSpeed, 1.2f);
    EXPECT_EQ(r->BaseCrt, 0.1f);
    EXPECT_EQ(r->EnemyAttackSpeed, FLT_MAX);
    EXPECT_EQ(r->BaseMiss, FLT_MIN);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->token_hash, "hash");
    EXPECT_EQ(s->time, 1797000000123);
    EXPECT_EQ(s->expires_at, 1797003600);
    EXPECT_EQ(attributes, (std::vector<std::pair<int32_t, int32_t>>{{1, 3}, {2, 6}}));
    ASSERT_EQ(w.size(), 2u);
    EXPECT_EQ(w[0].id, 2);
    EXPECT_TRUE(w[0].used);
    EXPECT_FALSE(w[0].unlock);
    EXPECT_EQ(w[1].id, 9);
    EXPECT_EQ(w[1].lvl, 4);
    EXPECT_EQ(w[1].exp, 70);
    EXPECT_TRUE(w[1].unlock);
    EXPECT_FALSE(w[1].used);
    ASSERT_EQ(sk.size(), 1u);
    EXPECT_EQ(sk[0].id, 5);
    EXPECT_EQ(sk[0].prop, (std::vector<int32_t>{1, 2, 9, 4}));
    ASSERT_EQ(f.size(), 2u);
    EXPECT_EQ(f[0].id, 101);
    EXPECT_EQ(f[0].num, 0);
    EXPECT_EQ(f[1].num, 12);
    EXPECT_FALSE(missing_role);
    EXPECT_FALSE(missing_session);
}

TEST_P(StorageTest, ARefusedOrFailedTransactionLeavesNoTrace) {
    int32_t uid = NewAccount("careful");
    store_->Run(Mode::Write, [&](AccountTx& tx) {
        RoleBaseData r = tx.GetRole(uid).value();
        r.Gold = 999;
        tx.PutRole(uid, r);
        tx.PutAttribute(uid, 1, 9);
        // False asks Run to undo both writes. It's an ordinary outcome, so Run returns without
        // throwing.
        return false;
    });
    // An exception from the callback has to undo the writes and still reach the caller with its
    // own type. The return type is spelled out because a body that ends in a throw has no return
    // to deduce bool from.
    EXPECT_THROW(store_->Run(Mode::Write,
                             [&](AccountTx& tx) -> bool {
                                 tx.PutFragment(uid, FragmentsItem{1, 5});
                                 tx.CreateAccount("ghost", "PC", RoleBaseData{}, 1);
                                 throw std::runtime_error("boom");
                             }),
                 std::runtime_error);
    // NewAccount stored a default role, so Gold 0 means that the 999 is gone. The fragment and the
    // ghost account come from the second transaction and must be missing too.
    store_->Run(Mode::Read, [&](AccountTx& tx) {
        EXPECT_EQ(tx.GetRole(uid)->Gold, 0);
        EXPECT_TRUE(tx.GetAttributes(uid).empty());
        EXPECT_TRUE(tx.GetFragments(uid).empty());
        EXPECT_FALSE(tx.FindAccount("ghost"));
        return true;
    });
    // The connection is sound afterwards.
    EXPECT_GT(NewAccount("after"), uid);
}

// A write the database refuses may be sent only with a later statement or
// the commit; it still fails its whole transaction, wherever it shows.
TEST_P(StorageTest, AWriteTheDatabaseRefusesFailsItsWholeTransaction) {
    if (GetParam() == "memory") GTEST_SKIP() << "the database's own checks";
    int32_t uid = NewAccount("checked");
    // Each entry is what the transaction does after its bad write. With the first, nothing follows
    // but the commit; with the second, a read follows that may be the one to throw. A store that
    // refuses the write at once never gets as far as next, and passes as well.
    const std::function<void(AccountTx&)> after_the_bad_write[] = {
        [](AccountTx&) {},                                                   // shows at the commit
        [&](AccountTx& tx) { EXPECT_TRUE(tx.GetAttributes(uid).empty()); },  // shows at the next read
    };
    for (const auto& next : after_the_bad_write) {
        EXPECT_THROW(store_->Run(Mode::Write,
                                 [&](AccountTx& tx) {
                                     RoleBaseData r = tx.GetRole(uid).value();
                                     r.Gold = 999;
                                     // A valid write goes ahead of the bad one, so the check below
                                     // can tell a transaction undone as a whole from one that lost
                                     // only the refused row.
                                     tx.PutRole(uid, r);
                                     tx.PutFragment(uid, FragmentsItem{1, -1});  // below 0: refused
                                     next(tx);
                                     return true;
                                 }),
                     server::StorageError);
        // The same connection is used after the failure and again in the loop's second turn, so it
        // must not be left inside a broken transaction.
        store_->Run(Mode::Read, [&](AccountTx& tx) {
            EXPECT_EQ(tx.GetRole(uid)->Gold, 0);
            EXPECT_TRUE(tx.GetFragments(uid).empty());
            return true;
        });
    }
    EXPECT_GT(NewAccount("after"), uid);
}

TEST_P(StorageTest, ACounterGrowsInPlaceUpToTheLargestInt32) {
    int32_t uid = NewAccount("counting");
    store_->Run(Mode::Write, [&](AccountTx& tx) {
        tx.PutCounter(uid, "near", 2147483640);
        // 2147483640 + 100 is 2147483740, which is past the int32 range. The sum must stop at
        // 2147483647 and neither wrap below zero nor fail the transaction.
        tx.AddCounter(uid, "near", 100);
        // Adding to a counter that doesn't exist starts it from 0, so 3 and then 4 make 7.
        tx.AddCounter(uid, "fresh", 3);
        tx.AddCounter(uid, "fresh", 4);
        EXPECT_EQ(tx.GetCounters(uid)["fresh"], 7) << "read back in the same transaction";
        return true;
    });
    store_->Run(Mode::Read, [&](AccountTx& tx) {
        auto counters = tx.GetCounters(uid);
        EXPECT_EQ(counters["near"], 2147483647);
        EXPECT_EQ(counters["fresh"], 7);
        return true;
    });
}

TEST_P(StorageTest, ALongRunOfWritesInOneTransactionIsKeptWhole) {
    int32_t uid = NewAccount("busy");
    store_->Run(Mode::Write, [&](AccountTx& tx) {
        // Counter c0 is put with the value 0, and the size of 1500 below counts it too: a zero
        // counter is still stored.
        for (int i = 0; i < 1500; ++i) tx.PutCounter(uid, "c" + std::to_string(i), i);
        return true;
    });
    store_->Run(Mode::Read, [&](AccountTx& tx) {
        auto counters = tx.GetCounters(uid);
        // The size is checked before the lookup by name, because operator[] would insert a missing
        // key and change the size.
        EXPECT_EQ(counters.size(), 1500u);
        EXPECT_EQ(counters["c1499"], 1499);
        return true;
    });
}

// Locking an account reads its session and role with it; later reads in the
// transaction see them as it wrote them.
TEST_P(StorageTest, ALockedAccountReadsBackWhatItsTransactionWrote) {
    int32_t uid = NewAccount("locked");
    store_->Run(Mode::Write, [&](AccountTx& tx) {
        EXPECT_TRUE(tx.LockAccount(uid));
        // This read finds no session. A store that remembers what the lock read must not go on
        // answering "none" once PutSession has run below.
        EXPECT_FALSE(tx.GetSession(uid)) << "no session yet";
        EXPECT_EQ(tx.GetRole(uid)->Gold, 0);
        tx.PutSession(uid, {"first", 5, 6});
        RoleBaseData r = tx.GetRole(uid).value();
        r.Gold = 40;
        tx.PutRole(uid, r);
        EXPECT_EQ(tx.GetSession(uid)->token_hash, "first");
        EXPECT_EQ(tx.GetRole(uid)->Gold, 40);
        // Locking an unknown uid reports false and is no error: the transaction goes on and its
        // earlier writes are still committed.
        EXPECT_FALSE(tx.LockAccount(uid + 1000)) << "no such account";
        return true;
    });
    // In a new transaction the lock must bring in the committed values, not those from before the
    // last one. Nothing is written here, so returning false loses nothing.
    store_->Run(Mode::Write, [&](AccountTx& tx) {
        EXPECT_TRUE(tx.LockAccount(uid));
        EXPECT_EQ(tx.GetSession(uid)->time, 5);
        EXPECT_EQ(tx.GetRole(uid)->Gold, 40);
        return false;
    });
}

TEST_P(StorageTest, TheSchemaIsMigratedOnceAndANewerOneIsRefused) {
    if (GetParam() == "memory") GTEST_SKIP() << "no schema in memory";
    int32_t uid = NewAccount("kept");
    // Opening again finds the schema current and the data kept.
    auto again = server::AccountDatabase::Open(*url_, {});
    again->Connect()->Run(Mode::Read, [&](AccountTx& tx) {
        EXPECT_EQ(tx.FindAccount("kept"), uid);
        return true;
    });
    std::unique_ptr<server::SqlConnection> raw;
    // SqliteConnection is given the URL without its first seven characters, PostgresConnection the
    // whole URL.
    if (GetParam() == "sqlite") raw = std::make_unique<server::SqliteConnection>(url_->substr(7), "NORMAL", 1000);
    else raw = std::make_unique<server::PostgresConnection>(*url_);
    static const server::SqlStatement versions{"SELECT version FROM schema_migrations ORDER BY version"};
    auto rows = raw->Query(versions, {});
    // Together these two checks ask for one row per migration with the newest last. If Latest()
    // were 5, there would have to be five rows ending in 5, so a migration recorded again by the
    // second Open would show as an extra row.
    ASSERT_EQ(rows.Count(), static_cast<size_t>(server::Migrations::Latest()));
    EXPECT_EQ(rows.Int(rows.Count() - 1, 0), server::Migrations::Latest());
    // Version 999 stands for a schema written by a later server. It must stay above
    // Migrations::Latest() for the test to mean anything.
    raw->Script("INSERT INTO schema_migrations (version, applied_at) VALUES (999, 0)");
    // A try block is used so that the message can be checked as well as the type: it has to say
    // that the schema is newer.
    try {
        server::AccountDatabase::Open(*url_, {});
        ADD_FAILURE() << "a newer schema was accepted";
    } catch (const server::StorageError& e) {
        EXPECT_NE(std::string(e.what()).find("newer"), std::string::npos) << e.what();
    }
}

// An account older than the ledger opens its ledger with what it holds.
TEST_P(StorageTest, TheLedgersMigrationOpensTheOlderAccountsLedgers) {
    if (GetParam() == "memory") GTEST_SKIP() << "no schema in memory";
    RoleBaseData role;
    role.Gold = 1234;
    role.CurChapterLv = 3;
    int32_t uid = 0;
    store_->Run(Mode::Write, [&](AccountTx& tx) {
        uid = tx.CreateAccount("old-timer", "PC", role, 1).value();
        tx.PutAttribute(uid, 2, 7);
        // The second value is 0 on purpose: it must open no ledger row, while the 2 at index 0
        // must.
        tx.PutSkill(uid, SkillItem{1, {2, 0}});
        tx.PutFragment(uid, FragmentsItem{101, 9});
        return true;
    });
    // Back to the schema before the ledger, with the account as it was then.
    std::unique_ptr<server::SqlConnection> raw;
    if (GetParam() == "sqlite") raw = std::make_unique<server::SqliteConnection>(url_->substr(7), "NORMAL", 1000);
    else raw = std::make_unique<server::PostgresConnection>(*url_);
    // With the rows from version 3 up deleted, the next Open runs those migrations again over an
    // account that already has holdings. Dropping the tables means the ledger read below holds
    // only what the migration wrote. A migration added later reruns here too, so its changes must
    // be undone in this script unless they can be applied twice.
    raw->Script(
        "DROP TABLE battle_tickets; DROP TABLE battle_passes; DROP TABLE ledger; DROP TABLE bans;"
        " DELETE FROM schema_migrations WHERE version >= 3");
    // Closed before Open migrates, so that this connection can't stand in the way of the schema
    // changes.
    raw.reset();
    auto db = server::AccountDatabase::Open(*url_, {});
    std::map<std::string, std::pair<int64_t, int64_t>> rows;
    db->Connect()->Run(Mode::Read, [&](AccountTx& tx) {
        for (const auto& e : tx.GetLedger(uid)) {
            rows[e.what] = {e.before, e.after};
            EXPECT_EQ(e.endpoint, "migration");
            // The bound is a time in milliseconds from late 2023. A time written in seconds would
            // be about a thousand times too small and fail.
            EXPECT_GT(e.time_ms, 1700000000000);
        }
        return true;
    });
    // The maps must match exactly, so a row for a holding of 0, such as "skill:1:1", would fail
    // the test. Each opening row goes from 0 to the amount held, which lets the ledger account for
    // the whole balance.
    std::map<std::string, std::pair<int64_t, int64_t>> expected{{"Gold", {0, 1234}},
                                                                {"CurChapterLv", {0, 3}},
                                                                {"attribute:2", {0, 7}},
                                                                {"skill:1:0", {0, 2}},
                                                                {"fragment:101", {0, 9}}};
    EXPECT_EQ(rows, expected);
}

// Writes of one account that queued behind each other run in one
// transaction and one commit on PostgreSQL (SQLite's writer groups them its
// own way). Each request still has its own outcome: a refused one keeps
// nothing, one the database refuses fails alone wherever its failure shows,
// one that lost a race runs again; the others keep what they wrote.
TEST_P(StorageTest, AnAccountsQueuedWritesKeepTheirOwnOutcomesTogether) {
    if (GetParam() == "memory") GTEST_SKIP() << "the database's own checks";
    int32_t uid = NewAccount("grouped");
    server::ServerCounters counters;
    server::PoolOptions options;
    // With one worker, whatever is submitted while it's busy has to queue, which is what brings
    // the account's writes together.
    options.workers = 1;
    server::StoragePool pool(*db_, options, &counters);
    using Body = std::function<bool(AccountTx&)>;
    // by is captured by copy because the body runs long after add has returned. The bodies add 1,
    // 10 or 100, so the total shows whose write was kept: 101 is the first and the last, 111 means
    // the middle one counted too.
    auto add = [&](int32_t by) {
        return Body([&, by](AccountTx& tx) {
            tx.AddCounter(uid, "Kills", by);
            return true;
        });
    };
    Body refused = [&](AccountTx& tx) {
        tx.AddCounter(uid, "Kills", 10);
        return false;
    };
    Body bad = [&](AccountTx& tx) {  // the database refuses a count below 0
        tx.AddCounter(uid, "Kills", 10);
        tx.PutFragment(uid, FragmentsItem{1, -1});
        return true;
    };
    Body read_then_add = [&](AccountTx& tx) {  // its read brings an earlier write's failure to light
        tx.GetCounters(uid);
        tx.AddCounter(uid, "Kills", 100);
        return true;
    };
    // Counted outside the database, so undoing the transaction doesn't reset it. The first run
    // throws before writing and the second adds 10.
    int attempts = 0;
    Body lost_race = [&](AccountTx& tx) {
        if (attempts++ == 0) throw server::StorageError("lost a race", true);
        tx.AddCounter(uid, "Kills", 10);
        return true;
    };
    Body slow_add = [&](AccountTx& tx) {  // runs past the deadline of the request behind it
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        tx.AddCounter(uid, "Kills", 1);
        return true;
    };
    struct Round {
        const char* what;
        std::vector<Body> requests;
        std::vector<std::string> outcomes;
        int32_t added;
        // Applies to the round's last request only; the others get 20 seconds.
        std::chrono::milliseconds last_deadline{20000};
    };
    const Round rounds[] = {
        {"a refusal", {add(1), refused, add(100)}, {"kept", "refused", "kept"}, 101},
        {"a bad write shown at the commit", {add(1), bad, add(100)}, {"kept", "failed", "kept"}, 101},
        {"a bad write shown by the next read", {add(1), bad, read_then_add}, {"kept", "failed", "kept"}, 101},
        // Answered storage_timeout while the request before it ran: it must not commit late.
        {"a deadline inside the group", {slow_add, add(100)}, {"kept", "storage_timeout"}, 1,
         std::chrono::milliseconds(100)},
        {"a lost race", {add(1), lost_race, add(100)}, {"kept", "kept", "kept"}, 111},
    };
    // SQLite's one writer holds the database's lock for its whole group: it loses no race inside it.
    const size_t count = GetParam() == "sqlite" ? 4 : 5;
    // The rounds share one account, so the expected counter accumulates: 101, 202, 303, 304, and
    // 415 after the fifth round where it runs.
    int32_t total = 0;
    for (size_t k = 0; k < count; ++k) {
        const Round& round = rounds[k];
        SCOPED_TRACE(round.what);
        const uint64_t commits = counters.storage_commits.load();
        // A write of another account holds the only worker until all of this account's are queued.
        std::promise<void> gate;
        std::shared_future<void> open = gate.get_future().share();
        std::vector<std::future<server::HttpReply>> replies;
        auto submit = [&](const std::string& key, Body body, std::chrono::milliseconds deadline) {
            auto job = std::make_shared<server::StoragePool::Job>();
            job->mode = Mode::Write;
            job->key = key;
            // The deadline counts from submission, so time spent waiting behind other requests
            // uses it up. In the deadline round, the last request has 100 ms and waits behind one
            // that sleeps for 400.
            job->deadline = server::StoragePool::Clock::now() + deadline;
            job->work = [body, open](AccountStore& store, const std::atomic<bool>&) {
                open.wait();
                server::HttpReply r;
                try {
                    // Assigned inside the callback, so a body that runs again overwrites it and
                    // the reply tells the outcome of the last run.
                    bool kept = false;
                    store.Run(Mode::Write, [&](AccountTx& tx) { return kept = body(tx); });
                    r.body = kept ? "kept" : "refused";
                } catch (const server::StorageError&) {
                    r.body = "failed";
                }
                return r;
            };
            // The pool's own refusals carry their code as the body, which is how "storage_timeout"
            // gets in among the outcomes.
            job->refusal = [](const char* code) { return server::HttpReply{503, code}; };
            // Held by a shared_ptr because a promise can't be copied, while a lambda that captures
            // the pointer can. A second answer to one job would throw from set_value.
            auto reply = std::make_shared<std::promise<server::HttpReply>>();
            replies.push_back(reply->get_future());
            job->answer = [reply](server::HttpReply r) { reply->set_value(std::move(r)); };
            pool.Submit(job);
        };
        // Its body returns false so that the gate's own write leaves nothing to commit and doesn't
        // disturb the commit count.
        submit("other", [](AccountTx&) { return false; }, std::chrono::milliseconds(20000));
        for (size_t i = 0; i < round.requests.size(); ++i)
            submit("u" + std::to_string(uid), round.requests[i],
                   i + 1 == round.requests.size() ? round.last_deadline : std::chrono::milliseconds(20000));
        gate.set_value();
        std::vector<std::string> outcomes;
        // Starts at 1 because reply 0 belongs to the gate. get() blocks until the job is answered.
        for (size_t i = 1; i < replies.size(); ++i) outcomes.push_back(replies[i].get().body);
        replies[0].get();
        EXPECT_EQ(outcomes, round.outcomes);
        total += round.added;
        store_->Run(Mode::Read, [&](AccountTx& tx) {
            EXPECT_EQ(tx.GetCounters(uid)["Kills"], total);
            EXPECT_TRUE(tx.GetFragments(uid).empty());
            return true;
        });
        // Matches the first round alone; the rounds with a failure, a timeout or a rerun make no
        // claim about their number of commits.
        if (GetParam() == "postgresql" && round.outcomes[1] == "refused") {
            EXPECT_EQ(counters.storage_commits.load(), commits + 1) << "one commit for the account's three writes";
        }
    }
}

// A request of a group that is refused undoes its own changes to the
// account (its role and an attribute), and the next request of the group finds the account as it was
// before them, not as the refused one left it.
TEST_P(StorageTest, AGroupsRefusedRequestLeavesTheAccountAsItWasForTheNext) {
    if (GetParam() == "memory") GTEST_SKIP() << "no transactions";
    int32_t uid = NewAccount("carried");
    auto gold = [&](AccountStore& store) {
        int32_t g = 0;
        store.Run(Mode::Read, [&](AccountTx& tx) {
            g = tx.GetRole(uid)->Gold;
            return true;
        });
        return g;
    };
    const int32_t start = gold(*store_);
    auto store = db_->Connect();
    // When BeginGroup returns false there is no group to test. Otherwise the Runs below are parts
    // of one open transaction until CommitGroup.
    if (!store->BeginGroup()) GTEST_SKIP() << "writes take turns on a shared writer";
    auto add_gold = [&](int32_t by, bool keep) {
        store->Run(Mode::Write, [&](AccountTx& tx) {
            EXPECT_TRUE(tx.LockAccount(uid));
            RoleBaseData role = tx.GetRole(uid).value();
            role.Gold += by;
            tx.PutRole(uid, role);
            // Attribute 3 is the account's only one, so the list is empty or has it at index 0.
            auto levels = tx.GetAttributes(uid);
            tx.PutAttribute(uid, 3, (levels.empty() ? 0 : levels[0].second) + by);
            return keep;
        });
    };
    // Gold and the attribute go to 1, then to 11 in the refused request, then from 1 to 101. If
    // the refused state were carried over, by the database or by a remembered role, the end would
    // be 111.
    add_gold(1, true);
    add_gold(10, false);
    add_gold(100, true);
    store->CommitGroup();
    // Read over the other connection, which can see the group's writes only after CommitGroup.
    EXPECT_EQ(gold(*store_), start + 101);
    store_->Run(Mode::Read, [&](AccountTx& tx) {
        EXPECT_EQ(tx.GetAttributes(uid), (std::vector<std::pair<int32_t, int32_t>>{{3, 101}}));
        return true;
    });
}

// The store's name becomes the end of the test's name, so it may hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Db, StorageTest, ::testing::Values("memory", "sqlite", "postgresql"),
                         [](const auto& info) { return info.param; });
