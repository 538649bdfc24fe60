// The operator's tool against a live server's database: show, correct,
// ban, export, delete, back up and restore, on SQLite and PostgreSQL.
#include "ApiFixture.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "server/Admin.h"

class AdminTest : public ApiFixture {
protected:
    struct Run {
        int code;
        std::string out, err;
    };
    // Runs the tool inside the test process on the database the server uses, and returns its exit
    // code with what it wrote to each stream.
    Run Admin(std::vector<std::string> args) {
        std::ostringstream out, err;
        int code = server::RunAdmin(*url_, args, out, err);
        return {code, out.str(), err.str()};
    }
    // The ledger's last value of each name, replayed from nothing, against the role's balances.
    void ExpectLedgerExplains(int32_t uid) {
        auto db = server::AccountDatabase::Open(*url_, {});
        auto store = db->Connect();
        store->Run(server::AccountStore::Mode::Read, [&](server::AccountTx& tx) {
            // A name not seen yet starts at 0, so the first entry must begin from 0 and each later
            // one from the value the last one left. Gold, for example, has to run 0 to 500, 500 to
            // 470, 470 to 9000 without a gap. A balance changed without a ledger entry shows up in
            // the comparison with the role.
            std::map<std::string, int64_t> v;
            for (const auto& e : tx.GetLedger(uid)) {
                EXPECT_EQ(e.before, v[e.what]) << e.what;
                v[e.what] = e.after;
            }
            auto role = tx.GetRole(uid).value();
            EXPECT_EQ(v["Gold"], role.Gold);
            EXPECT_EQ(v["LingShi"], role.LingShi);
            EXPECT_EQ(v["CurChapterLv"], role.CurChapterLv);
            for (const auto& f : tx.GetFragments(uid)) EXPECT_EQ(v["fragment:" + std::to_string(f.id)], f.num);
            return true;
        });
    }
    std::string Uid(const nlohmann::json& login) { return std::to_string(login["uid"].get<int>()); }
};

TEST_P(AdminTest, AnAccountIsShownCorrectedThroughTheLedgerAndExported) {
    nlohmann::json a = Login("player-1");
    const std::string uid = Uid(a);
    EXPECT_SUCCESS(Call("liantixiuling", a, "id=2"));  // 500 -> 470 gold

    Run r = Admin({"set", uid, "Gold", "9000"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "account " + uid + ": Gold 470 -> 9000\n");
    ASSERT_EQ(Admin({"set", uid, "fragment:101", "7"}).code, 0);
    // The value is read back through the server, which kept running while the tool wrote, so a
    // correction needs no restart.
    EXPECT_EQ(Login("player-1")["role_data"]["Gold"], 9000);
    ExpectLedgerExplains(a["uid"]);

    r = Admin({"show", "--device", "player-1"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("account " + uid + ", device \"player-1\""), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Gold 9000, LingShi 200"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("liantixiuling"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("admin"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Gold  470 -> 9000"), std::string::npos) << r.out;
    // Naming the account by device or by uid must lead to the same report, character for
    // character.
    EXPECT_EQ(Admin({"show", "--uid", uid}).out, r.out);

    r = Admin({"export", uid});
    ASSERT_EQ(r.code, 0) << r.err;
    auto j = nlohmann::json::parse(r.out);
    EXPECT_EQ(j["uid"], a["uid"]);
    EXPECT_EQ(j["device"], "player-1");
    EXPECT_EQ(j["role"]["Gold"], 9000);
    EXPECT_EQ(j["counters"]["LianTiCount"], 1);
    EXPECT_EQ(j["banned"], false);
    // The fragment was the last value set, so it closes the ledger, and the entry carries "admin"
    // where a player's own action carries the endpoint's name.
    EXPECT_EQ(j["ledger"].back()["what"], "fragment:101");
    EXPECT_EQ(j["ledger"].back()["endpoint"], "admin");

    // Mistakes change nothing and say why.
    struct Case {
        std::vector<std::string> args;
        int code;
        std::string says;
    };
    // Exit code 2 stands for a command that is wrong in itself, such as an unknown name, a bad
    // value or a missing --yes. Code 1 stands for a well-formed command whose account does not
    // exist.
    for (const Case& c : std::vector<Case>{
             {{"set", uid, "Silver", "1"}, 2, "WHAT is Gold"},
             {{"set", uid, "Gold", "-5"}, 2, "VALUE must be"},
             {{"set", uid, "CurChapterLv", "0"}, 2, "starts at 1"},
             {{"set", "999999", "Gold", "5"}, 1, "no account 999999"},
             {{"show", "--device", "nobody"}, 1, "no account of device"},
             {{"show", "--uid", "x"}, 2, "not a uid"},
             {{"export", "999999"}, 1, "no account"},
             {{"delete", uid}, 2, "--yes"},
             {{"fly"}, 2, "unknown command"},
         }) {
        Run bad = Admin(c.args);
        EXPECT_EQ(bad.code, c.code) << c.args[0] << " " << bad.err;
        EXPECT_NE(bad.err.find(c.says), std::string::npos) << bad.err;
    }
    EXPECT_EQ(Login("player-1")["role_data"]["Gold"], 9000);
}

TEST_P(AdminTest, ABannedAccountLosesItsSessionAndItsLoginsUntilUnbanned) {
    nlohmann::json a = Login("cheater");
    const std::string uid = Uid(a);
    // The words after the uid are joined with spaces into one reason, so it needs no quoting on
    // the command line.
    Run r = Admin({"ban", uid, "bought", "gold"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "account " + uid + " banned: bought gold\n");
    // The session handed out before the ban stops working at once with 401, while a new login is
    // answered with 403 and the code "banned".
    EXPECT_REFUSED(Call("liantixiuling", a, "id=2"), 401, "session_expired");
    HttpResult login = client_->Get(LoginTarget("cheater"));
    EXPECT_EQ(login.status, 403);
    EXPECT_EQ(login.json["success"], false);
    EXPECT_EQ(login.json["code"], "banned");
    EXPECT_EQ(nlohmann::json::parse(Admin({"export", uid}).out)["ban_reason"], "bought gold");
    // Another account is untouched.
    EXPECT_SUCCESS(Call("liantixiuling", Login("honest"), "id=2"));

    ASSERT_EQ(Admin({"unban", uid}).code, 0);
    nlohmann::json again = Login("cheater");
    EXPECT_EQ(again["uid"], a["uid"]);
    // The ban ended the old session, so the next call has to use the one from the new login. The
    // uid stays the same, as the account was only closed for a time.
    a = again;
    EXPECT_SUCCESS(Call("liantixiuling", a, "id=2"));
}

TEST_P(AdminTest, ADeletedAccountLeavesNothingAndItsDeviceStartsAfresh) {
    nlohmann::json a = Login("leaver");
    const std::string uid = Uid(a);
    // Leaves something behind in several tables, namely ledger, counters and session, so the empty
    // results below mean that rows were deleted. The ban, given here without a reason, must not
    // outlive the account either, or the login at the end would be refused.
    EXPECT_SUCCESS(Call("levelpassed", a, "level=2"));
    EXPECT_SUCCESS(Call("chengjiu", a, "kills=3"));
    ASSERT_EQ(Admin({"ban", uid}).code, 0);
    Run r = Admin({"delete", uid, "--yes"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(Admin({"show", "--uid", uid}).code, 1);
    // Looks at the tables themselves, because "show" failing proves only that the account is gone,
    // not the rows that belonged to it.
    auto db = server::AccountDatabase::Open(*url_, {});
    db->Connect()->Run(server::AccountStore::Mode::Read, [&](server::AccountTx& tx) {
        EXPECT_TRUE(tx.GetLedger(a["uid"]).empty());
        EXPECT_TRUE(tx.GetFragments(a["uid"]).empty());
        EXPECT_TRUE(tx.GetCounters(a["uid"]).empty());
        EXPECT_FALSE(tx.GetSession(a["uid"]));
        return true;
    });
    // The same device gets a new uid and starts at chapter 1, although the deleted account had
    // passed a level.
    nlohmann::json again = Login("leaver");
    EXPECT_NE(again["uid"], a["uid"]);
    EXPECT_EQ(again["role_data"]["CurChapterLv"], 1);
}

// The folder of pg_dump and pg_restore of the test cluster's version.
static std::string PgBin() {
    // The environment variable wins and is taken as given. Next comes the folder of version 15,
    // then the highest-sorting version folder that contains pg_dump. An empty result means none
    // was found, and the backup test is then skipped.
    if (const char* bin = std::getenv("BW_PG_BIN")) return bin;
    if (std::filesystem::exists("/usr/lib/postgresql/15/bin/pg_dump")) return "/usr/lib/postgresql/15/bin";
    std::string newest;
    if (std::filesystem::exists("/usr/lib/postgresql"))
        for (const auto& d : std::filesystem::directory_iterator("/usr/lib/postgresql"))
            if (std::filesystem::exists(d.path() / "bin/pg_dump") && d.path().string() > newest)
                newest = d.path().string();
    return newest.empty() ? "" : newest + "/bin";
}

TEST_P(AdminTest, ABackupRestoresTheAccountsAsTheyWere) {
    const bool pg = GetParam() == "postgresql";
    std::vector<std::string> tool;
    if (pg) {
        std::string bin = PgBin();
        if (bin.empty()) GTEST_SKIP() << "pg_dump is not installed";
        tool = {"--pg-bin", bin};
    }
    nlohmann::json a = Login("saver");
    const std::string uid = Uid(a);
    EXPECT_SUCCESS(Call("levelpassed", a, "level=2"));
    const std::string file = (dir_.Path() / "accounts.backup").string();
    // Adds the folder option for PostgreSQL to the end of a command. On SQLite `tool` is empty and
    // the command stays as it is.
    auto with = [&](std::vector<std::string> args) {
        args.insert(args.end(), tool.begin(), tool.end());
        return args;
    };

    Run r = Admin(with({"backup", file}));
    ASSERT_EQ(r.code, 0) << r.err;
    ASSERT_TRUE(std::filesystem::exists(file));
    EXPECT_EQ(Admin(with({"backup", file})).code, 1) << "an old backup is never overwritten";

    // Both changes come after the backup, so the restore has to undo them: the gold set to 1 and
    // the account of a second device.
    ASSERT_EQ(Admin({"set", uid, "Gold", "1"}).code, 0);
    Login("late-comer");
    // The server stops for a restore and starts again on the restored database.
    server_.reset();
    // Without --yes the command is refused with code 2, and the restore proper follows only with
    // the flag.
    EXPECT_EQ(Admin(with({"restore", file})).code, 2) << "restore wants --yes";
    r = Admin(with({"restore", file, "--yes"}));
    ASSERT_EQ(r.code, 0) << r.err << r.out;
    Start(TestConfig());
    nlohmann::json back = Login("saver");
    EXPECT_EQ(back["uid"], a["uid"]);
    // 800 is the balance at the time of the backup: the 500 a new account starts with and 300 from
    // the passed level. A restore that did nothing would leave 1.
    EXPECT_EQ(back["role_data"]["Gold"], 800);
    EXPECT_EQ(back["role_data"]["CurChapterLv"], 2);
    EXPECT_NE(Login("late-comer")["uid"], a["uid"]);
    // The ledger must have gone back together with the balances; an entry left from the later
    // correction to 1 would break the chain.
    ExpectLedgerExplains(a["uid"]);

    if (pg) {
        // The commands are shown without the database's password.
        r = Admin(with({"backup", file + ".2", "--print"}));
        // pg_dump has to stand right behind the given folder, with one character between them for
        // the slash, so the printed command uses the chosen installation.
        EXPECT_EQ(r.out.find("pg_dump"), r.out.find(tool[1]) + tool[1].size() + 1) << r.out;
        std::string password = url_->substr(url_->find("://") + 3);
        password = password.substr(password.find(':') + 1, password.find('@') - password.find(':') - 1);
        EXPECT_EQ(r.out.find(password), std::string::npos) << r.out;
        // With --print the command is only shown, so no backup file may appear.
        EXPECT_FALSE(std::filesystem::exists(file + ".2"));
    } else {
        // Only an account database restores.
        std::ofstream(file + ".txt") << "not a database";
        r = Admin({"restore", file + ".txt", "--yes"});
        EXPECT_EQ(r.code, 1);
        EXPECT_NE(r.err.find("not a backup"), std::string::npos) << r.err;
        // The rejected file must leave the current database as it was, with the balance still at
        // 800.
        EXPECT_EQ(Login("saver")["role_data"]["Gold"], 800);
    }
}

// Runs the whole suite once for each database. The string is what GetParam returns, and the backup
// test compares it with "postgresql", so the two spellings must agree.
INSTANTIATE_TEST_SUITE_P(Db, AdminTest, ::testing::Values("sqlite", "postgresql"), DbName);
